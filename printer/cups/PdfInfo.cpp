#include "PdfInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "SpoolTree.h"
#include "core/SpoolName.h"

namespace tarvelo::printer {

namespace {

// A title longer than this comes back cut (a page of text; the job's name cuts it further).
constexpr std::size_t kTitleBytes = 4096;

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

// The rewritten PDF's own file, in the user's folder and never in a shared one; -1 with errno.
int TemporaryCopy(int folder, const std::string& spareName) {
  int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EINVAL && errno != EOPNOTSUPP && errno != EISDIR && errno != ENOSYS)) {
    return fd;
  }
  fd = openat(folder, spareName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) unlinkat(folder, spareName.c_str(), 0);
  return fd;
}

// The address space this process has now, in bytes.
std::size_t AddressSpace() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// qpdf's rewrite of job into out, with *title (the client's, else the PDF's own) as the one
// written; the reason when it fails.
std::string Rewrite(int job, int out, std::string* title, const std::string& author) {
  try {
    int in = dup(job);
    if (in < 0 || lseek(in, 0, SEEK_SET) < 0)
      return std::string("cannot read the job: ") + std::strerror(errno);
    FILE* input = fdopen(in, "rb");
    FILE* output = fdopen(dup(out), "wb");
    if (input == nullptr || output == nullptr) return "cannot open the job's streams";
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile("job", input, true);
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
      info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    QPDFObjectHandle own = info.getKey("/Title");
    *title = spool::DocumentTitle(*title, own.isString() ? own.getUTF8Value() : std::string());
    // Plain text where PDFDocEncoding holds it, else UTF-16BE.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(*title));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author));
    QPDFWriter writer(pdf);
    writer.setOutputFile("job", output, false);
    // The pages' data as it came: nothing decoded or recompressed, only the information changes.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.write();
    if (std::fflush(output) != 0) {
      return std::string("cannot write the rewritten PDF: ") + std::strerror(errno);
    }
    return {};
  } catch (const std::bad_alloc&) {
    return "more memory than allowed";
  } catch (const std::exception& e) {
    return e.what()[0] != '\0' ? e.what() : "qpdf failed";
  }
}

}  // namespace

bool SetPdfInfo(int job, int folder, const std::string& spareName, std::string* title,
                const std::string& author, const PdfInfoBounds& bounds, std::string* why) {
  Fd out(TemporaryCopy(folder, spareName));
  if (out.get() < 0) {
    *why = std::string("no temporary file: ") + std::strerror(errno);
    return false;
  }
  int reasonFds[2];
  if (pipe2(reasonFds, O_CLOEXEC) != 0) {
    *why = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  Fd reasonIn(reasonFds[0]), reasonOut(reasonFds[1]);
  std::fflush(nullptr);
  const pid_t writer = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("no process for qpdf: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    reasonIn.reset();
    // Ends with the writer, which the backend may end for a stall: never left running alone.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != writer) _exit(1);
    const rlim_t limit = AddressSpace() + bounds.bytes;
    const rlimit space{limit, limit};
    setrlimit(RLIMIT_AS, &space);
    // The pipe carries the reason of a failure, else the title written (within what the pipe
    // holds without a reader: it is read once this process has ended).
    std::string chosen = *title;
    const std::string reason = Rewrite(job, out.get(), &chosen, author);
    const std::string word = reason.empty() ? chosen.substr(0, kTitleBytes) : reason;
    (void)!write(reasonOut.get(), word.data(), word.size());
    _exit(reason.empty() ? 0 : 1);
  }
  reasonOut.reset();
  Fd pidFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  pollfd ended{pidFd.get(), POLLIN, 0};
  int n = 0;
  if (pidFd.get() >= 0) {
    do n = poll(&ended, 1, bounds.seconds * 1000);
    while (n < 0 && errno == EINTR);
  }
  if (n <= 0) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (n <= 0) {
    *why = "qpdf took longer than " + std::to_string(bounds.seconds) + " s";
    return false;
  }
  std::string word;
  char part[512];
  for (ssize_t got; (got = read(reasonIn.get(), part, sizeof part)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    word.append(part, static_cast<std::size_t>(got));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = !word.empty() ? word
                         : "qpdf ended without a result (more than " +
                               std::to_string(bounds.bytes >> 20) + " MB of memory?)";
    return false;
  }
  CopyBack(out.get(), job);
  *title = word;
  return true;
}

}  // namespace tarvelo::printer
