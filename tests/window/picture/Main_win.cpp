/*
 * Passes the first argument on, narrowed unit by unit, which preserves ASCII names.
 */
#include <string>

#include "PanelPicture.h"

int wmain(int argc, wchar_t** argv) {
  std::string state = "countdown";
  if (argc > 1) state.assign(argv[1], argv[1] + wcslen(argv[1]));
  return PanelPictureMain(state);
}
