// The printer application: raster pages made into a PDF of the raster's page size, and the
// application itself, run as root on a socket of its own with a stand-in for the backend program,
// printed to with ipptool: what the backend is given (as CUPS gives it: URI, user, title, the
// document on stdin, copies made), and the job's end as IPP reports it for each backend exit.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RasterPdf.h"
#include "TestSupport.h"

extern char** environ;

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// The PPM pdftoppm makes of one page at 72 dpi: its width, height and RGB samples.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  std::string At(int x, int y) const { return rgb.substr((y * width + x) * 3, 3); }
};

Picture Render(const fs::path& pdf, int page) {
  std::string ppm = Output("pdftoppm -r 72 -f " + std::to_string(page) + " -l " +
                           std::to_string(page) + " " + Quoted(pdf));
  Picture pic;
  int max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &pic.width, &pic.height, &max, &used) == 3) {
    pic.rgb = ppm.substr(used + 1);
  }
  return pic;
}

TEST(RasterPdf, PagesKeepTheirSizeTopLineAndColours) {
  printer::TRasterPdf raster;
  // A grey page of 100 x 50 points at 144 dpi: the top half black, the rest white.
  raster.StartPage(200, 100, 1, 100, 50);
  std::vector<unsigned char> black(200, 0), white(200, 255);
  for (int y = 0; y < 100; ++y) raster.AddLine(y < 50 ? black.data() : white.data());
  raster.EndPage();
  // An RGB page of another size, only its first line sent: red, the rest left white.
  raster.StartPage(60, 80, 3, 60, 80);
  std::vector<unsigned char> red;
  for (int x = 0; x < 60; ++x) red.insert(red.end(), {255, 0, 0});
  raster.AddLine(red.data());
  raster.EndPage();
  std::string pdf;
  ASSERT_TRUE(raster.Finish(&pdf));
  TempDir dir;
  fs::path file = dir.path() / "r.pdf";
  WriteFile(file, pdf);

  std::string info = Output("pdfinfo -f 1 -l 2 " + Quoted(file));
  EXPECT_NE(info.find("Page    1 size:  100 x 50 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  60 x 80 pts"), std::string::npos) << info;
  Picture grey = Render(file, 1);
  ASSERT_EQ(grey.width, 100);
  EXPECT_EQ(grey.At(50, 5), std::string(3, '\0'));
  EXPECT_EQ(grey.At(50, 45), std::string(3, '\xff'));
  Picture rgb = Render(file, 2);
  ASSERT_EQ(rgb.height, 80);
  EXPECT_EQ(rgb.At(30, 0), std::string("\xff\0\0", 3));
  EXPECT_EQ(rgb.At(30, 70), std::string(3, '\xff'));

  printer::TRasterPdf empty;
  EXPECT_FALSE(empty.Finish(&pdf));
}

// The application with a stand-in backend that records each call and exits with the next code
// of its list.
class PrinterApp {
 public:
  explicit PrinterApp(const std::vector<int>& exitCodes) {
    std::string codes;
    for (int c : exitCodes) codes += std::to_string(c) + "\n";
    WriteFile(dir_.path() / "codes", codes);
    const fs::path standIn = dir_.path() / "backend";
    WriteFile(standIn,
              "#!/bin/sh\n"
              "d=" +
                  dir_.path().string() +
                  "\n"
                  "n=$(($(cat \"$d/calls\" 2>/dev/null || echo 0) + 1)); echo $n >\"$d/calls\"\n"
                  "printf '%s|' \"$@\" \"$DEVICE_URI\" >\"$d/args$n\"\n"
                  "cat >\"$d/doc$n\"\n"
                  "code=$(sed -n \"${n}p\" \"$d/codes\"); [ \"$code\" = 0 ] || echo \"ERROR: "
                  "stand-in $code\" >&2\n"
                  "exit ${code:-0}\n");
    fs::permissions(standIn, fs::perms::owner_all);
    socket_ = dir_.path() / "run" / "sock";
    std::vector<std::string> args = {TARVELO_PRINTER_PROGRAM,
                                     "--socket",
                                     socket_.string(),
                                     "--spool",
                                     (dir_.path() / "spool").string(),
                                     "--device-uri",
                                     "tarvelo:/ns%20x",
                                     "--backend",
                                     standIn.string(),
                                     "--log",
                                     (dir_.path() / "log").string(),
                                     "--retry-seconds",
                                     "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    EXPECT_TRUE(PollUntil([&] { return fs::exists(socket_); }, std::chrono::seconds(5)));
  }
  ~PrinterApp() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const fs::path& dir() const { return dir_.path(); }

  // Prints FILE with the attributes and waits for the job's end: its job-state keyword.
  std::string Print(const fs::path& file, const std::string& format, const std::string& title,
                    int copies) {
    const fs::path test = dir_.path() / "print.test";
    WriteFile(test,
              "{ OPERATION Print-Job GROUP operation-attributes-tag\n"
              "  ATTR charset attributes-charset utf-8\n"
              "  ATTR naturalLanguage attributes-natural-language en\n"
              "  ATTR uri printer-uri $uri\n"
              "  ATTR name requesting-user-name root\n"
              "  ATTR name job-name \"" +
                  title +
                  "\"\n"
                  "  ATTR mimeMediaType document-format " +
                  format +
                  "\n"
                  "  GROUP job-attributes-tag ATTR integer copies " +
                  std::to_string(copies) +
                  "\n"
                  "  FILE " +
                  file.string() +
                  "\n"
                  "  STATUS successful-ok EXPECT job-id }\n");
    std::string out = Ipptool(test);
    const std::size_t at = out.find("job-id (integer) = ");
    if (at == std::string::npos) return out;
    const std::string id = out.substr(at + 19, out.find('\n', at) - at - 19);
    const fs::path get = dir_.path() / "get.test";
    WriteFile(get,
              "{ OPERATION Get-Job-Attributes GROUP operation-attributes-tag\n"
              "  ATTR charset attributes-charset utf-8\n"
              "  ATTR naturalLanguage attributes-natural-language en\n"
              "  ATTR uri printer-uri $uri ATTR integer job-id " +
                  id +
                  "\n"
                  "  STATUS successful-ok DISPLAY job-state }\n");
    std::string state;
    PollUntil(
        [&] {
          out = Ipptool(get);
          const std::size_t s = out.find("job-state (enum) = ");
          state = s == std::string::npos ? out : out.substr(s + 19, out.find('\n', s) - s - 19);
          return state == "completed" || state == "aborted" || state == "canceled";
        },
        std::chrono::seconds(10));
    return state;
  }
  std::string Ipptool(const fs::path& test) const {
    std::string uri = "ipp://";
    for (char c : socket_.string()) uri += c == '/' ? std::string("%2F") : std::string(1, c);
    return Output("ipptool -T 10 -t -v " + Quoted(uri + "/ipp/print") + " " + Quoted(test) +
                  " 2>&1");
  }
  std::string Calls() const {
    std::string n = ReadFile(dir_.path() / "calls");
    return n.empty() ? "0" : n.substr(0, n.find('\n'));
  }

 private:
  TempDir dir_;
  fs::path socket_;
  pid_t pid_ = 0;
};

fs::path MakePdf(const fs::path& dir, int pages) {
  fs::path pdf = dir / "doc.pdf";
  std::string ps;
  for (int i = 0; i < pages; ++i) ps += "showpage ";
  std::system(("gs -q -dSAFER -sDEVICE=pdfwrite -o " + Quoted(pdf) + " -c '" + ps + "'").c_str());
  return pdf;
}

class PrinterAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the printer application runs as root";
  }
};

TEST_F(PrinterAppTest, HandsTheDocumentToTheBackendAsCupsDoes) {
  PrinterApp app({0, 0, 0});
  TempDir docs;
  const fs::path pdf = MakePdf(docs.path(), 2);
  EXPECT_EQ(app.Print(pdf, "application/pdf", "Größe (1)", 1), "completed");
  EXPECT_EQ(ReadFile(app.dir() / "args1"), "1|root|Größe (1)|1||tarvelo:/ns%20x|");
  EXPECT_EQ(ReadFile(app.dir() / "doc1"), ReadFile(pdf));

  // Copies: a PDF's pages the number of times over, PostScript run that many times.
  EXPECT_EQ(app.Print(pdf, "application/pdf", "Drei", 3), "completed");
  EXPECT_NE(Output("pdfinfo " + Quoted(app.dir() / "doc2")).find("Pages:           6"),
            std::string::npos);
  const fs::path ps = docs.path() / "doc.ps";
  WriteFile(ps, "%!PS\nshowpage\n");
  EXPECT_EQ(app.Print(ps, "application/postscript", "Zwei", 2), "completed");
  EXPECT_EQ(ReadFile(app.dir() / "doc3"), "%!PS\nshowpage\n%!PS\nshowpage\n");
}

// The backend's exit codes: 5 gives up at once, the job aborted (CUPS then cancels it and its
// queue stays enabled); 6 is tried again while the job waits, and aborted when every try failed.
TEST_F(PrinterAppTest, EndsTheJobAsTheBackendSays) {
  struct Case {
    std::vector<int> codes;
    const char* state;
    const char* calls;
  } cases[] = {
      {{5, 0}, "aborted", "1"},
      {{6, 0}, "completed", "2"},
      {{6, 6, 6, 6, 6, 0}, "aborted", "5"},
  };
  TempDir docs;
  const fs::path pdf = MakePdf(docs.path(), 1);
  for (const Case& c : cases) {
    PrinterApp app(c.codes);
    EXPECT_EQ(app.Print(pdf, "application/pdf", "Job", 1), c.state) << c.codes.front();
    EXPECT_EQ(app.Calls(), c.calls) << c.codes.size();
  }
}

}  // namespace
}  // namespace tarvelo::test
