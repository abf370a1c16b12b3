// tarvelo's filter in the queue's PPD: what CUPS's own filters would spoil reaches the backend as
// the user means it. A PDF that asks for no page work goes through untouched, links and forms
// included (CUPS's pdftopdf drops them); one that does goes to pdftopdf. Plain text becomes text
// pages (CUPS's texttopdf leaves no searchable words), a photo an upright page at full resolution
// (CUPS's imagetopdf refuses progressive JPEG and lays landscape photos sideways). CUPS runs it as
// its unprivileged user: argv job-id user title copies options [file], the document on stdin
// when no file is given, its type in CONTENT_TYPE; the result goes to stdout.

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PageOptions.h"
#include "PhotoPdf.h"
#include "PlainText.h"
#include "TextPdf.h"

namespace {

// At most this many copies are made here; more are no print job.
constexpr int kMaxCopies = 100;

int Fail(const std::string& what) {
  std::fprintf(stderr, "ERROR: tarvelo-filter: %s\n", what.c_str());
  return 1;
}

bool ReadAll(int fd, QByteArray* data) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    data->append(buf, got);
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool CopyAll(int from, int to) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = read(from, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buf, static_cast<std::size_t>(got))) return false;
  }
}

// CUPS's pdftopdf in our place, with the same arguments and input.
int PdfToPdf(char** argv) {
  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  const std::string program =
      std::string(serverBin != nullptr ? serverBin : "/usr/lib/cups") + "/filter/pdftopdf";
  execv(program.c_str(), argv);
  return Fail("cannot run " + program + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return 1;
  }
  const char* typeValue = std::getenv("CONTENT_TYPE");
  const std::string type = typeValue != nullptr ? typeValue : "";
  const bool pdf = type == "application/pdf";
  if (pdf && tarvelo::printer::AsksForPageWork(argv[5], argv[4])) return PdfToPdf(argv);

  const int in = argc == 7 ? open(argv[6], O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (in < 0) return Fail(std::string("cannot open ") + argv[6] + ": " + std::strerror(errno));
  if (pdf)
    return CopyAll(in, STDOUT_FILENO)
               ? 0
               : Fail(std::string("cannot pass the PDF on: ") + std::strerror(errno));

  QByteArray document;
  if (!ReadAll(in, &document))
    return Fail(std::string("cannot read the job: ") + std::strerror(errno));
  if (document.isEmpty()) return 0;
  const int copies = std::clamp(std::atoi(argv[4]), 1, kMaxCopies);

  // No display: Qt sets the pages with its fonts alone.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  QString why;
  bool made;
  if (type.starts_with("text/")) {
    made = tarvelo::printer::WriteTextPdf(document, copies, &out, &why);
  } else if (type.starts_with("image/")) {
    made = tarvelo::printer::WritePhotoPdf(document, copies, &out, &why);
  } else {
    return Fail("cannot handle documents of type \"" + type + "\"");
  }
  if (!made) return Fail(why.toStdString());
  out.close();
  std::string result = out.data().toStdString();
  std::string plainWhy;
  if (type.starts_with("text/") && !tarvelo::printer::PlainPdfText(&result, &plainWhy)) {
    return Fail("cannot finish the text's PDF: " + plainWhy);
  }
  if (!WriteAll(STDOUT_FILENO, result.data(), result.size())) {
    return Fail(std::string("cannot write the PDF: ") + std::strerror(errno));
  }
  return 0;
}
