#pragma once
// Win32 internals of the desktop layer, shared by the backend files (*_win.cpp) only.
#include <windows.h>

#include <functional>
#include <string>

#include "core/Win32Support_p.h"
#include "desktop/Form.h"

namespace tarvelo {

// A form is a borderless popup (frame) that paints its own border and caption bar, and a child
// window inside it (client) that carries the form's controls.
struct TForm::Impl {
  TForm* owner = nullptr;
  HWND frame = nullptr;
  HWND client = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
};

namespace win {

// Registers our window classes and creates the hidden window for our own messages, once.
void EnsureDesktop();

// The message-only window that receives timer ticks and our private messages.
HWND InternalWindow();

// Runs fn on the main thread and returns when it has run. For worker threads: the main thread
// runs it wherever it handles messages, also inside modal loops.
void RunOnMainThread(const std::function<void()>& fn);

// Tahoma, 11 pixels: the forms' font.
HFONT FormFont();

}  // namespace win
}  // namespace tarvelo
