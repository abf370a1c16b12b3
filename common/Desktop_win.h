#pragma once
// Win32 internals of the desktop layer, shared by the backend files (*_win.cpp) only.
#include <windows.h>

#include <functional>
#include <string>

#include "Desktop.h"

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

inline constexpr int kBorder = 3;
inline constexpr int kCaptionHeight = 23;

// Registers our window classes and creates the hidden window for our own messages, once.
void EnsureDesktop();

// The message-only window that receives timer ticks and our private messages.
HWND InternalWindow();

// Runs fn on the main thread and returns when it has run. For worker threads: the main thread
// runs it wherever it handles messages, also inside modal loops.
void RunOnMainThread(const std::function<void()>& fn);

// Tahoma, 11 pixels: the forms' font.
HFONT FormFont();

std::wstring Wide(const std::u16string& text);
std::u16string FromWide(const wchar_t* text);

}  // namespace win
}  // namespace tarvelo
