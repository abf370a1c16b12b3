/*
 * Supplies an empty start-state report and passes the arguments to RunChild as UTF-8.
 */
#include <string>
#include <vector>

#include "Child.h"
#include "WideText_win.h"

namespace tarvelo::test {

std::vector<std::string> StartStateReport() {
  return {};
}

}  // namespace tarvelo::test

int wmain(int argc, wchar_t** argv) {
  return tarvelo::test::RunChild(tarvelo::test::Utf8Arguments(argc, argv));
}
