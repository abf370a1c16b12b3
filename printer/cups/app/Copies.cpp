#include "Copies.h"

#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <string>

#include "DocInfo.h"

namespace tarvelo::printer {

namespace {

bool CopyPdf(int copies) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile("the job", stdin, false);
    QPDFPageDocumentHelper doc(pdf);
    std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
    for (int copy = 1; copy < copies; ++copy) {
      for (QPDFPageObjectHelper& page : pages) doc.addPage(page.shallowCopyPage(), false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputFile("the job", stdout, false);
    writer.write();
    return std::fflush(stdout) == 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "WARNING: tarvelo: copies of the PDF could not be made (%s)\n", e.what());
    return false;
  }
}

bool WriteAll(const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    ssize_t put = write(1, data.data() + done, data.size() - done);
    if (put <= 0) return false;
    done += put;
  }
  return true;
}

}  // namespace

int RunCopies(int copies) {
  std::string data;
  char buf[1 << 16];
  for (ssize_t got; (got = read(0, buf, sizeof buf)) > 0;) data.append(buf, got);
  if (copies > 1 && KindOfJob(data) == JobKind::Pdf) {
    if (lseek(0, 0, SEEK_SET) == 0 && CopyPdf(copies)) return 0;
    // A PDF qpdf cannot read goes once, as it came, as the backend writes such a PDF.
    return WriteAll(data) ? 0 : 1;
  }
  // PostScript programs run one after the other; each copy brings its own pages.
  for (int copy = 0; copy < copies; ++copy) {
    if (!WriteAll(data)) return 1;
  }
  return 0;
}

}  // namespace tarvelo::printer
