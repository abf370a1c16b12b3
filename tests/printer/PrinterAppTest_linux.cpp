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
                  "[ -f \"$d/delay\" ] && sleep \"$(cat \"$d/delay\")\"\n"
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
                                     "--filter",
                                     TARVELO_FILTER_PROGRAM,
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

  // The Print-Job request for FILE with the attributes.
  static std::string PrintJob(const fs::path& file, const std::string& format,
                              const std::string& title, int copies,
                              const std::string& attributes = "") {
    return "{ OPERATION Print-Job GROUP operation-attributes-tag\n"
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
           std::to_string(copies) + " " + attributes +
           "\n"
           "  FILE " +
           file.string() +
           "\n"
           "  STATUS successful-ok EXPECT job-id DISPLAY job-id }\n";
  }
  // A Get-Job-Attributes request for job-id id (an ipptool variable or a number).
  static std::string GetJob(const std::string& id, const std::string& rest) {
    return "{ OPERATION Get-Job-Attributes GROUP operation-attributes-tag\n"
           "  ATTR charset attributes-charset utf-8\n"
           "  ATTR naturalLanguage attributes-natural-language en\n"
           "  ATTR uri printer-uri $uri ATTR integer job-id " +
           id + "\n  " + rest + " }\n";
  }

  // Prints FILE with the attributes and waits for the job's end, polling on the connection that
  // printed: its job-state keyword.
  std::string Print(const fs::path& file, const std::string& format, const std::string& title,
                    int copies, const std::string& attributes = "") {
    const fs::path test = dir_.path() / "print.test";
    WriteFile(test,
              PrintJob(file, format, title, copies, attributes) +
                  GetJob("$job-id",
                         "DELAY \"0,0.02\" STATUS successful-ok EXPECT job-state WITH-VALUE >6 "
                         "REPEAT-NO-MATCH REPEAT-LIMIT 500 DISPLAY job-state"));
    const std::string out = Ipptool(test);
    const std::size_t s = out.rfind("job-state (enum) = ");
    return s == std::string::npos ? out : out.substr(s + 19, out.find('\n', s) - s - 19);
  }
  // Runs the requests of the ipptool test text in a file of their own, on one connection.
  std::string Run(const std::string& requests) {
    const fs::path test = dir_.path() / "run.test";
    WriteFile(test, requests);
    return Ipptool(test);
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

// What arrives from a local server that hands each document through in a format the application
// offers (CUPS 3): the classic queue's filter treats it. A photo becomes a PDF page of its full
// resolution, text stays text, a PDF's page range is applied.
TEST_F(PrinterAppTest, TreatsDocumentsAsTheClassicQueuesFilter) {
  TempDir docs;
  const fs::path photo = docs.path() / "photo.jpg", text = docs.path() / "text.txt";
  std::system(
      ("convert -size 1800x1200 xc:white -fill black -draw 'rectangle 9,9 99,99' " + Quoted(photo))
          .c_str());
  WriteFile(text, "Grüße aus dem Text\n\fZweite Seite\n");
  const fs::path pdf = MakePdf(docs.path(), 3);
  PrinterApp app({0, 0, 0});
  EXPECT_EQ(app.Print(photo, "image/jpeg", "Foto", 1), "completed");
  EXPECT_NE(Output("pdfimages -list " + Quoted(app.dir() / "doc1")).find(" 1800  1200 "),
            std::string::npos);
  EXPECT_EQ(app.Print(text, "text/plain", "Text", 1), "completed");
  const std::string words = Output("pdftotext " + Quoted(app.dir() / "doc2") + " -");
  EXPECT_NE(words.find("Grüße aus dem Text"), std::string::npos) << words;
  EXPECT_NE(Output("pdfinfo " + Quoted(app.dir() / "doc2")).find("Pages:           2"),
            std::string::npos);
  EXPECT_EQ(app.Print(pdf, "application/pdf", "Teil", 1, "ATTR rangeOfInteger page-ranges 2-3"),
            "completed");
  EXPECT_NE(Output("pdfinfo " + Quoted(app.dir() / "doc3")).find("Pages:           2"),
            std::string::npos);
}

std::string Value(const std::string& out, const std::string& name) {
  const std::size_t at = out.rfind(name + " (");
  if (at == std::string::npos) return out;
  const std::size_t start = out.find(" = ", at) + 3;
  return out.substr(start, out.find('\n', start) - start);
}

// CUPS's ipp backend polls a job it has sent on a new connection and sleeps a second when the job
// has not ended. That poll is answered at the job's end; for a job that could not be written it
// is answered busy (the backend asks again), while a poll after Get-Printer-Attributes on its
// connection, as the backend's second poller asks, sees the job aborted, so CUPS cancels it.
TEST_F(PrinterAppTest, AnswersANewConnectionsPollAtTheJobsEnd) {
  TempDir docs;
  const fs::path pdf = MakePdf(docs.path(), 1);
  const std::string getPrinter =
      "{ OPERATION Get-Printer-Attributes GROUP operation-attributes-tag\n"
      "  ATTR charset attributes-charset utf-8\n"
      "  ATTR naturalLanguage attributes-natural-language en\n"
      "  ATTR uri printer-uri $uri STATUS successful-ok }\n";
  for (int code : {0, 5}) {
    PrinterApp app({code});
    WriteFile(app.dir() / "delay", "0.3");
    const std::string id =
        Value(app.Run(PrinterApp::PrintJob(pdf, "application/pdf", "Job", 1)), "job-id");
    const std::string first = app.Run(
        PrinterApp::GetJob(id, "STATUS successful-ok STATUS server-error-busy DISPLAY job-state"));
    if (code == 0) {
      EXPECT_EQ(Value(first, "job-state"), "completed");
    } else {
      EXPECT_NE(first.find("server-error-busy"), std::string::npos) << first;
      EXPECT_EQ(
          Value(app.Run(getPrinter + PrinterApp::GetJob(id, "DISPLAY job-state")), "job-state"),
          "aborted");
    }
  }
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
