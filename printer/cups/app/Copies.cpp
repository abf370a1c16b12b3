#include "Copies.h"

#include <unistd.h>

#include <string>

namespace tarvelo::printer {

namespace {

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
  // PostScript programs run one after the other; each copy brings its own pages.
  for (int copy = 0; copy < copies; ++copy) {
    if (!WriteAll(data)) return 1;
  }
  return 0;
}

}  // namespace tarvelo::printer
