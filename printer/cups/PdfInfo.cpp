#include "PdfInfo.h"

#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "SpoolTree.h"
#include "core/SpoolName.h"

namespace tarvelo::printer {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The whole of from (from its start) over the whole of to.
void CopyBack(int from, int to) {
  if (lseek(from, 0, SEEK_SET) < 0 || lseek(to, 0, SEEK_SET) < 0 || ftruncate(to, 0) != 0) {
    FailErrno("rewrite the job");
  }
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t got = read(from, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailErrno("read the rewritten job");
    if (got == 0) return;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buf.data() + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) FailErrno("write the job");
      done += put;
    }
  }
}

}  // namespace

bool SetPdfInfo(int job, std::string* title, const std::string& author, std::string* why) {
  // The new PDF goes to an unnamed file first: the job's own file stays whole until qpdf is done.
  File out(std::tmpfile());
  if (!out) {
    *why = std::string("no temporary file: ") + std::strerror(errno);
    return false;
  }
  std::string chosen;
  try {
    int in = dup(job);
    if (in < 0 || lseek(in, 0, SEEK_SET) < 0) {
      if (in >= 0) close(in);
      *why = std::string("cannot read the job: ") + std::strerror(errno);
      return false;
    }
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile("job", fdopen(in, "rb"), true);
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
      info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    QPDFObjectHandle own = info.getKey("/Title");
    chosen = spool::DocumentTitle(*title, own.isString() ? own.getUTF8Value() : std::string());
    // Plain text where PDFDocEncoding holds it, else UTF-16BE.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(chosen));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author));
    QPDFWriter writer(pdf);
    writer.setOutputFile("job", out.get(), false);
    // The pages' data as it came: nothing decoded or recompressed, only the information changes.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.write();
    if (std::fflush(out.get()) != 0) {
      *why = std::string("cannot write the rewritten PDF: ") + std::strerror(errno);
      return false;
    }
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }
  CopyBack(fileno(out.get()), job);
  *title = chosen;
  return true;
}

}  // namespace tarvelo::printer
