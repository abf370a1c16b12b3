// Documents as users print them, through the queue's filter (run as CUPS runs it) and the
// converter's own Ghostscript command line, looked at with poppler's tools: plain text stays text,
// photos come upright at full resolution, a PDF goes through untouched unless its options ask for
// page work, landscape pages keep their way up, Japanese text keeps its words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentProperties.h"
#include "Ghostscript.h"
#include "PageOptions.h"
#include "TestSupport.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// The filter on input as CUPS runs it for a document of type; its PDF in output.
bool Filter(const std::string& type, const fs::path& input, const fs::path& output,
            const std::string& copies = "1", const std::string& options = "") {
  return RunLinuxTool(
             {"sh", "-c", "CONTENT_TYPE=\"$1\" \"$2\" 7 tester '' \"$3\" \"$4\" \"$5\" >\"$6\"",
              "sh", type, TARVELO_FILTER_PROGRAM, copies, options, input.string(), output.string()})
      .has_value();
}

bool Sh(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Info(const fs::path& pdf, const std::string& field) {
  return PdfInfoField(pdf, field).value_or("(no PDF)");
}

// pdffonts' lines below its heading.
std::vector<std::string> Fonts(const fs::path& pdf) {
  std::vector<std::string> fonts;
  std::istringstream in(RunLinuxTool({"pdffonts", pdf.string()}).value_or(""));
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (++n > 2) fonts.push_back(line);
  }
  return fonts;
}

// The size of each image on the pages, "<width>x<height>" (pdfimages -list).
std::vector<std::string> Images(const fs::path& pdf) {
  std::vector<std::string> images;
  std::istringstream in(RunLinuxTool({"pdfimages", "-list", pdf.string()}).value_or(""));
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (++n <= 2) continue;
    std::istringstream fields(line);
    std::string page, num, type, width, height;
    fields >> page >> num >> type >> width >> height;
    images.push_back(width + "x" + height);
  }
  return images;
}

TEST(Documents, PlainTextStaysTextInEveryScript) {
  const std::string longLine = [] {
    std::string line;
    for (int i = 0; i < 40; ++i) line += "Wort" + std::to_string(i) + " ";
    return line;
  }();
  const struct {
    const char* name;
    std::string bytes;
    std::string words;  // as UTF-8
    const char* pages;
  } cases[] = {
      {"UTF-8: Cyrillic, Japanese, tabs, a long line, a form feed",
       "Заявление на отпуск\r\n社内研修のお知らせ\nSpalte\tA\tB\n" + longLine +
           "\n\fZweite Seite\n",
       "Заявление на отпуск 社内研修のお知らせ Spalte A B " + longLine + " Zweite Seite", "2"},
      {"Latin-1",
       "Gr\xFC\xDF"
       "e aus K\xF6ln\n",
       "Grüße aus Köln", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    WriteFile(temp.path() / "job.txt", c.bytes);
    ASSERT_TRUE(Filter("text/plain", temp.path() / "job.txt", temp.path() / "filtered.pdf"));
    // Simple fonts: Ghostscript takes them twenty times faster than CID fonts.
    for (const std::string& font : Fonts(temp.path() / "filtered.pdf")) {
      EXPECT_EQ(font.find("CID"), std::string::npos) << font;
    }
    const fs::path pdf = temp.path() / "job.pdf";
    ASSERT_TRUE(ConvertJob(temp.path() / "filtered.pdf", pdf));
    EXPECT_EQ(Words(PdfText(pdf).value_or("")), Words(c.words));
    EXPECT_EQ(Info(pdf, "Pages"), c.pages);
    EXPECT_EQ(Info(pdf, "Page size"), "595 x 842 pts (A4)");
    const std::vector<std::string> fonts = Fonts(pdf);
    ASSERT_FALSE(fonts.empty());
    EXPECT_NE(fonts[0].find("DejaVuSansMono"), std::string::npos) << "monospaced";
    for (const std::string& font : fonts) {
      EXPECT_NE(font.find(" yes "), std::string::npos) << "embedded: " << font;
    }
  }
}

// The orientation tag of a camera (6: turn a quarter clockwise to show it), as an Exif segment
// right after the JPEG's start.
std::string WithOrientation6(const std::string& jpeg) {
  const std::string exif(
      "\xFF\xE1\x00\x22"
      "Exif\0\0"
      "MM\x00\x2A\x00\x00\x00\x08"
      "\x00\x01"
      "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
      "\x00\x00\x00\x00",
      36);
  return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

TEST(Documents, PhotosComeUprightAtFullResolutionOnePerPage) {
  TempDir temp;
  const fs::path land = temp.path() / "quer.jpg", tall = temp.path() / "hoch.png";
  ASSERT_TRUE(Sh("convert -size 1200x800 gradient:skyblue-navy -quality 90 " + Quoted(land) +
                 " && convert " + Quoted(land) + " -interlace JPEG " +
                 Quoted(temp.path() / "progressiv.jpg") + " && convert -size 600x900 xc:orange " +
                 Quoted(tall)));
  WriteFile(temp.path() / "gedreht.jpg", WithOrientation6(ReadFile(land)));
  const struct {
    const char* file;
    const char* type;
    const char* copies;
    const char* rotation;  // of the converted PDF's portrait A4 page: 90 reads as landscape
    const char* image;
    const char* pages;
  } cases[] = {
      {"quer.jpg", "image/jpeg", "1", "90", "1200x800", "1"},
      {"progressiv.jpg", "image/jpeg", "1", "90", "1200x800", "1"},
      {"hoch.png", "image/png", "2", "0", "600x900", "2"},
      {"gedreht.jpg", "image/jpeg", "1", "0", "800x1200", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path filtered = temp.path() / (std::string(c.file) + ".filtered.pdf");
    const fs::path pdf = temp.path() / (std::string(c.file) + ".pdf");
    ASSERT_TRUE(Filter(c.type, temp.path() / c.file, filtered, c.copies));
    ASSERT_TRUE(ConvertJob(filtered, pdf));
    EXPECT_EQ(Info(pdf, "Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(Info(pdf, "Page rot"), c.rotation);
    EXPECT_EQ(Info(pdf, "Pages"), c.pages);
    const std::vector<std::string> images = Images(pdf);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0], c.image) << "every pixel of the photo";
    EXPECT_EQ(Words(PdfText(pdf).value_or("?")), std::vector<std::string>{});
  }
}

// A PDF with two links and a form field, as an office program exports one.
void MakeLinksAndForm(const fs::path& pdf) {
  ASSERT_TRUE(Sh("gs -q -dSAFER -sDEVICE=pdfwrite -o " + Quoted(pdf) + " '" +
                 TARVELO_LINKS_AND_FORM + "'"));
}

std::vector<std::string> Links(const fs::path& pdf) {
  std::vector<std::string> links;
  std::istringstream in(RunLinuxTool({"pdfinfo", "-url", pdf.string()}).value_or(""));
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("https://");
    if (at != std::string::npos) links.push_back(line.substr(at));
  }
  return links;
}

TEST(Documents, PdfGoesThroughUntouchedUnlessItsOptionsAskForPageWork) {
  TempDir temp;
  const fs::path original = temp.path() / "antrag.pdf";
  MakeLinksAndForm(original);
  const std::vector<std::string> links = {"https://example.org/antrag",
                                          "https://example.org/hilfe"};
  ASSERT_EQ(Links(original), links);
  ASSERT_EQ(Info(original, "Form"), "AcroForm");
  const struct {
    const char* options;
    const char* copies;
    bool untouched;
    const char* pages;
  } cases[] = {
      {"", "1", true, "1"},
      // What every job carries, and choices at their neutral value.
      {"job-uuid=urn:uuid:1 number-up=1 page-set=all print-scaling=auto nofit-to-page", "1", true,
       "1"},
      {"number-up=2", "1", false, "1"},
      {"", "2", false, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " copies " + c.copies);
    const fs::path out = temp.path() / "out.pdf";
    ASSERT_TRUE(Filter("application/pdf", original, out, c.copies, c.options));
    EXPECT_EQ(ReadFile(out) == ReadFile(original), c.untouched);
    EXPECT_EQ(Info(out, "Pages"), c.pages);
    if (c.untouched) {
      // Ghostscript keeps the links; it draws the form's fields into the page.
      const fs::path pdf = temp.path() / "converted.pdf";
      ASSERT_TRUE(ConvertJob(out, pdf));
      EXPECT_EQ(Links(pdf), links);
      EXPECT_NE(PdfText(pdf).value_or("").find("Erika"), std::string::npos);
    }
  }
  // CUPS names the job's type, also where a filter before this one made the PDF.
  const fs::path out = temp.path() / "from-gif.pdf";
  ASSERT_TRUE(Filter("image/gif", original, out));
  EXPECT_EQ(ReadFile(out), ReadFile(original));
}

TEST(Documents, OnlyOptionsThatChangePagesAskForPageWork) {
  const struct {
    const char* options;
    const char* copies;
    bool asks;
  } cases[] = {
      {"", "1", false},
      {"", "", false},
      {"job-uuid=urn:uuid:a number-up=1 page-set=all PageSize=A4 orientation-requested=3", "1",
       false},
      {"print-scaling=none scaling=100 fit-to-page=false nomirror page-border=none", "1", false},
      {"", "3", true},
      {"number-up=4", "1", true},
      {"page-ranges=2-3", "1", true},
      {"page-set=odd", "1", true},
      {"fit-to-page", "1", true},
      {"print-scaling=fill", "1", true},
      {"scaling=80", "1", true},
      {"orientation-requested=4", "1", true},
      {"outputorder=reverse", "1", true},
      {"mirror=true", "1", true},
      {"job-name='Brief number-up=2' booklet=on", "1", true},
      {"job-name='Brief number-up=2'", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printer::AsksForPageWork(c.options, c.copies), c.asks)
        << c.options << " copies " << c.copies;
  }
}

// A landscape page, as a PDF and as PostScript that says so, comes out as a portrait A4 page
// turned a quarter: every viewer shows it landscape and its text upright.
TEST(Documents, LandscapePagesKeepTheirWayUp) {
  TempDir temp;
  const fs::path pdf = temp.path() / "quer.pdf";
  ASSERT_TRUE(Sh("gs -q -dSAFER -sDEVICE=pdfwrite -o " + Quoted(pdf) +
                 " -c '<< /PageSize [842 595] >> setpagedevice /Helvetica findfont 30 scalefont"
                 " setfont 100 300 moveto (Quer liegende Seite) show showpage'"));
  WriteFile(temp.path() / "quer.ps",
            "%!PS-Adobe-3.0\n%%Orientation: Landscape\n%%BoundingBox: 0 0 595 842\n"
            "%%EndComments\n/Helvetica findfont 30 scalefont setfont\n"
            "90 rotate 100 -300 moveto (Quer gedruckt) show showpage\n");
  WriteFile(temp.path() / "hoch.ps",
            "%!PS\n/Helvetica findfont 30 scalefont setfont 100 700 moveto (Hochformat) show "
            "showpage\n");
  const struct {
    const char* file;
    const char* words;
    const char* rotation;
  } cases[] = {
      {"quer.pdf", "Quer liegende Seite", "90"},
      {"quer.ps", "Quer gedruckt", "90"},
      {"hoch.ps", "Hochformat", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = temp.path() / (std::string(c.file) + ".pdf");
    ASSERT_TRUE(ConvertJob(temp.path() / c.file, out));
    EXPECT_EQ(Info(out, "Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(Info(out, "Page rot"), c.rotation);
    EXPECT_EQ(Words(PdfText(out).value_or("")), Words(c.words));
  }
}

// A PDF whose Japanese font is not embedded: Ghostscript takes an installed one in its place
// (poppler-data's map names the IPA fonts), and the words stay the same.
TEST(Documents, JapaneseTextOfAFontNotEmbeddedKeepsItsWords) {
  ASSERT_TRUE(fs::exists("/usr/share/fonts/truetype/fonts-japanese-mincho.ttf"))
      << "no Japanese font for Ghostscript: scripts/setup.sh installs fonts-ipafont-mincho";
  // "社内研修のお知らせ" in UTF-16, the font's encoding.
  const std::string content = "BT /F1 24 Tf 72 700 Td <793E518578144FEE306E304A77E53089305B> Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> "
      ">> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3-UniJIS-UCS2-H /Encoding "
      "/UniJIS-UCS2-H /DescendantFonts [6 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>",
      "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [0 -141 1000 859] "
      "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 709 /StemV 69 >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    const std::string digits = std::to_string(offset);
    pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  TempDir temp;
  WriteFile(temp.path() / "jp.pdf", pdf);
  ASSERT_EQ(Words(PdfText(temp.path() / "jp.pdf").value_or("")),
            std::vector<std::string>{"社内研修のお知らせ"});
  const fs::path out = temp.path() / "out.pdf";
  ASSERT_TRUE(ConvertJob(temp.path() / "jp.pdf", out));
  EXPECT_EQ(Words(PdfText(out).value_or("")), std::vector<std::string>{"社内研修のお知らせ"});
  for (const std::string& font : Fonts(out)) {
    EXPECT_NE(font.find(" yes "), std::string::npos) << "embedded: " << font;
  }
}

}  // namespace
}  // namespace tarvelo::test
