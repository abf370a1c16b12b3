#include <windows.h>

#include <filesystem>

#include "Recorder.h"
#include "WideText_win.h"

// The arguments as the C runtime splits the command line, as Ghostscript's console program gets
// them.
int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  return tarvelo::test::RecordArguments(std::filesystem::path(self),
                                        tarvelo::test::Utf8Arguments(argc, argv));
}
