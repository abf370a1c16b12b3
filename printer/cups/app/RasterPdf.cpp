/*
 * Collects raster lines for one page at a time in a shared buffer, then writes the finished pages
 * as a PDF built by hand. The calls go StartPage, AddLine per line, EndPage, repeated for each
 * page, with Finish last. EndPage is what stores a page's compressed samples, so a page must be
 * ended before Finish reads it.
 */
#include "RasterPdf.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace tarvelo::printer {

namespace {

std::string Deflate(const std::string& raw) {
  // The worst-case size, so compress2 has room even for samples that do not shrink; it then sets
  // size to the bytes really used.
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6) != Z_OK) {
    throw std::runtime_error("cannot compress a raster page");
  }
  out.resize(size);
  return out;
}

std::string Number(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

}  // namespace

void TRasterPdf::StartPage(unsigned width, unsigned height, unsigned components, double widthPt,
                           double heightPt) {
  if (components != 1 && components != 3) throw std::runtime_error("unsupported raster colours");
  pages_.push_back(Page{width, height, components, widthPt, heightPt, {}});
  raw_.clear();
  raw_.reserve(static_cast<std::size_t>(width) * height * components);
  open_ = true;
}

// The caller's line must hold width * components bytes, as no length is passed; lines beyond the
// page's height are cut off in EndPage.
void TRasterPdf::AddLine(const unsigned char* line) {
  if (!open_) return;
  const Page& page = pages_.back();
  raw_.append(reinterpret_cast<const char*>(line),
              static_cast<std::size_t>(page.width) * page.components);
}

void TRasterPdf::EndPage() {
  if (!open_) return;
  Page& page = pages_.back();
  // Lines the sender left out are white.
  raw_.resize(static_cast<std::size_t>(page.width) * page.height * page.components, '\xff');
  page.data = Deflate(raw_);
  raw_.clear();
  raw_.shrink_to_fit();
  open_ = false;
}

bool TRasterPdf::Finish(std::string* pdf) const {
  if (pages_.empty()) return false;
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  // An object's number is its place in the order of calls, so the calls below must keep to the
  // numbers already written into the references.
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Objects: 1 catalog, 2 pages, then per page: the page, its contents, its image.
  std::string kids;
  // With two pages the page objects are 3 and 6, their contents 4 and 7, their images 5 and 8.
  for (std::size_t i = 0; i < pages_.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    const std::string w = Number(p.widthPt), h = Number(p.heightPt);
    // PDF draws an image into a unit square; the matrix stretches it to the page's size in points.
    const std::string contents = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " +
           std::to_string(4 + 3 * i) + " 0 R /Resources << /XObject << /Im0 " +
           std::to_string(5 + 3 * i) + " 0 R >> >> >>");
    object("<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents +
           "\nendstream");
    object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " +
           std::to_string(p.height) + " /ColorSpace " +
           (p.components == 1 ? "/DeviceGray" : "/DeviceRGB") +
           " /BitsPerComponent 8 /Filter /FlateDecode /Length " + std::to_string(p.data.size()) +
           " >>\nstream\n" + p.data + "\nendstream");
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    char line[24];
    // Each entry must be exactly 20 bytes, hence the space before the newline: readers find
    // entries by position.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  *pdf = std::move(out);
  return true;
}

}  // namespace tarvelo::printer
