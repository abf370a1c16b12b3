// Raster pages (8-bit grey or RGB lines, as the printer application receives them) made into a
// PDF whose pages keep the raster's page size: one image per page, deflated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::printer {

class TRasterPdf {
 public:
  // components: 1 (grey) or 3 (RGB), 8 bits each; the page's size in points.
  void StartPage(unsigned width, unsigned height, unsigned components, double widthPt,
                 double heightPt);
  void AddLine(const unsigned char* line);
  void EndPage();
  // The whole document; false when no page was made.
  bool Finish(std::string* pdf) const;

 private:
  struct Page {
    unsigned width, height, components;
    double widthPt, heightPt;
    std::string data;  // deflated image samples
  };
  std::vector<Page> pages_;
  std::string raw_;
  bool open_ = false;
};

}  // namespace tarvelo::printer
