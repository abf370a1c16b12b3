// tarvelo's filter in the queue's PPD: what CUPS's own filters would spoil reaches the backend as
// the user means it. A PDF that asks for no page work goes through untouched, links and forms
// included (CUPS's pdftopdf drops them); one that does goes to pdftopdf. Plain text becomes text
// pages (CUPS's texttopdf leaves no searchable words), a photo an upright page at full resolution
// (CUPS's imagetopdf refuses progressive JPEG and lays landscape photos sideways). CUPS runs it as
// its unprivileged user: argv job-id user title copies options [file], the document on stdin
// when no file is given, the job's type in CONTENT_TYPE; the result goes to stdout.

#include <fcntl.h>
#include <sys/mman.h>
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
#include <string_view>

#include "DocInfo.h"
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

// CUPS's pdftopdf in our place, with the same arguments, on the document (given as its stdin).
int PdfToPdf(char** argv, const QByteArray& document) {
  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  const std::string program =
      std::string(serverBin != nullptr ? serverBin : "/usr/lib/cups") + "/filter/pdftopdf";
  const int data = memfd_create("job", 0);
  if (data < 0 ||
      !WriteAll(data, document.constData(), static_cast<std::size_t>(document.size())) ||
      lseek(data, 0, SEEK_SET) != 0 || dup2(data, STDIN_FILENO) < 0) {
    return Fail(std::string("cannot hand the PDF on: ") + std::strerror(errno));
  }
  char* args[] = {argv[0], argv[1], argv[2], argv[3], argv[4], argv[5], nullptr};
  execv(program.c_str(), args);
  return Fail("cannot run " + program + ": " + std::strerror(errno));
}

enum class Kind { Pdf, Photo, Text, Other };

// What the document is by its first bytes: CUPS names the job's type in CONTENT_TYPE, which
// stays the job's also where a filter before us made a PDF of it.
Kind KindOf(const QByteArray& document, const std::string& type) {
  if (tarvelo::printer::KindOfJob(
          std::string_view(document.constData(), static_cast<std::size_t>(document.size()))) ==
      tarvelo::printer::JobKind::Pdf) {
    return Kind::Pdf;
  }
  if (document.startsWith("\xFF\xD8\xFF") || document.startsWith("\x89PNG\r\n\x1A\n")) {
    return Kind::Photo;
  }
  return type.starts_with("text/") ? Kind::Text : Kind::Other;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return 1;
  }
  const char* typeValue = std::getenv("CONTENT_TYPE");
  const std::string type = typeValue != nullptr ? typeValue : "";
  const int in = argc == 7 ? open(argv[6], O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (in < 0) return Fail(std::string("cannot open ") + argv[6] + ": " + std::strerror(errno));
  QByteArray document;
  if (!ReadAll(in, &document)) {
    return Fail(std::string("cannot read the job: ") + std::strerror(errno));
  }
  if (document.isEmpty()) return 0;

  const Kind kind = KindOf(document, type);
  if (kind == Kind::Pdf) {
    if (tarvelo::printer::AsksForPageWork(argv[5], argv[4])) return PdfToPdf(argv, document);
    if (!WriteAll(STDOUT_FILENO, document.constData(), static_cast<std::size_t>(document.size()))) {
      return Fail(std::string("cannot pass the PDF on: ") + std::strerror(errno));
    }
    return 0;
  }
  if (kind == Kind::Other) return Fail("cannot handle documents of type \"" + type + "\"");
  const int copies = std::clamp(std::atoi(argv[4]), 1, kMaxCopies);

  // No display: Qt sets the pages with its fonts alone.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  QString why;
  const bool made = kind == Kind::Text
                        ? tarvelo::printer::WriteTextPdf(document, copies, &out, &why)
                        : tarvelo::printer::WritePhotoPdf(document, copies, &out, &why);
  if (!made) return Fail(why.toStdString());
  out.close();
  std::string result = out.data().toStdString();
  std::string plainWhy;
  if (kind == Kind::Text && !tarvelo::printer::PlainPdfText(&result, &plainWhy)) {
    return Fail("cannot finish the text's PDF: " + plainWhy);
  }
  if (!WriteAll(STDOUT_FILENO, result.data(), result.size())) {
    return Fail(std::string("cannot write the PDF: ") + std::strerror(errno));
  }
  return 0;
}
