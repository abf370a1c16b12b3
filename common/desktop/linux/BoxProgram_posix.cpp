// tarvelobox KIND CAPTION TEXT: one box for a windowless program (the watcher), which keeps no
// window-system connection of its own (TApplication::SetWindowless). KIND "error" shows an error
// box, anything else a plain message; CAPTION is the program's title. Ends with 0 once the box is
// closed, with 1 when there is no display to show it on.
#include <cstring>
#include <string>

#include "core/Text.h"
#include "desktop/Application.h"

int main(int argc, char** argv) {
  using namespace tarvelo;
  if (argc != 4) return 2;
  Application().Initialize();
  Application().SetTitle(FromUtf8(argv[2]));
  const std::u16string text = FromUtf8(argv[3]);
  if (std::strcmp(argv[1], "error") == 0) {
    Application().ShowException(text);
  } else {
    ShowMessage(text);
  }
  return 0;
}
