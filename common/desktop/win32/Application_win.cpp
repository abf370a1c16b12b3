// Win32 application object: our hidden window, the message loop, the error handler and the boxes.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <memory>

#include "core/Errors.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace win {
namespace {

// Private messages of our hidden window.
constexpr UINT kMsgWake = WM_APP + 1;  // only makes GetMessage return
constexpr UINT kMsgRun = WM_APP + 3;   // lParam: std::function<void()>*, ours to delete

HWND g_internal = nullptr;

LRESULT CALLBACK InternalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace

// Timer ticks are dispatched to the timers' own code (Timer_win.cpp).
void TimerTick(UINT_PTR id);

void RegisterFormClasses();

void EnsureDesktop() {
  if (g_internal) return;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = InternalProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TarveloInternal";
  RegisterClassExW(&wc);
  RegisterFormClasses();
  g_internal = CreateWindowExW(0, L"TarveloInternal", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

HWND InternalWindow() {
  EnsureDesktop();
  return g_internal;
}

bool PostToMainThread(std::function<void()> fn) {
  auto posted = std::make_unique<std::function<void()>>(std::move(fn));
  if (!PostMessageW(g_internal, kMsgRun, 0, reinterpret_cast<LPARAM>(posted.get()))) return false;
  posted.release();
  return true;
}

namespace {

LRESULT CALLBACK InternalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      TimerTick(wParam);
      return 0;
    case kMsgWake:
      return 0;
    case kMsgRun: {
      std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
      (*fn)();
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Moves the box about to be shown to the middle of the primary screen, whatever its owner is:
// the converter's window may be parked below the screen.
HHOOK g_centreHook = nullptr;
// The box open now that stands alone (no shown form owns it): in a program that shows no form
// (the watcher) the program's end ends it too.
HWND g_lonelyBox = nullptr;
bool g_lonelyBoxShowing = false;

LRESULT CALLBACK CentreBoxHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    auto box = reinterpret_cast<HWND>(wParam);
    wchar_t cls[16] = {};
    GetClassNameW(box, cls, 16);
    if (wcscmp(cls, L"#32770") == 0) {
      if (g_lonelyBoxShowing) g_lonelyBox = box;
      RECT r;
      GetWindowRect(box, &r);
      const int w = r.right - r.left, h = r.bottom - r.top;
      SetWindowPos(box, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      UnhookWindowsHookEx(g_centreHook);
      g_centreHook = nullptr;
      return 0;
    }
  }
  return CallNextHookEx(g_centreHook, code, wParam, lParam);
}

void ShowBox(const std::u16string& text, UINT icon, const char* kind) {
  const std::u16string& caption = Application().Title();
  detail::LogBox(caption, kind, text);
  // Owned by the main form while it is shown; an unshown form (the watcher's) would hide the box
  // from the task bar, so then the box stands alone.
  TForm* main = Application().MainForm();
  HWND owner = main && IsWindowVisible(detail::FormAccess::Of(*main).frame)
                   ? detail::FormAccess::Of(*main).frame
                   : nullptr;
  UINT flags = MB_OK | icon | (owner ? 0 : MB_TASKMODAL);
  if (g_centreHook) UnhookWindowsHookEx(g_centreHook);
  g_centreHook = SetWindowsHookExW(WH_CBT, CentreBoxHook, nullptr, GetCurrentThreadId());
  g_lonelyBoxShowing = owner == nullptr;
  MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
  g_lonelyBoxShowing = false;
  g_lonelyBox = nullptr;
  if (g_centreHook) {
    UnhookWindowsHookEx(g_centreHook);
    g_centreHook = nullptr;
  }
}

// Enter on a form (whichever of its windows has the focus) goes to the form's default button
// and no further; everything else is dispatched as usual.
void Dispatch(const MSG& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    if (TForm* form = FormOfWindow(msg.hwnd)) {
      detail::FormAccess::EnterPressed(*form);
      return;
    }
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace
}  // namespace win

bool detail::AppendToEnvLog(const char* variable, const std::string& line) {
  const std::wstring name = win::Wide(FromUtf8(variable));
  const wchar_t* path = _wgetenv(name.c_str());
  if (!path || !*path) return false;
  FILE* f = _wfopen(path, L"ab");
  if (!f) return true;
  fwrite(line.data(), 1, line.size(), f);
  fclose(f);
  return true;
}

void TApplication::Initialize() {
  win::EnsureDesktop();
}

void TApplication::Run() {
  win::EnsureDesktop();
  TForm* main = MainForm();
  if (!terminated_ && main) {
    if (showMainForm_) {
      ShowWindow(detail::FormAccess::Of(*main).frame, SW_SHOWNORMAL);
      // The first activation is ours to raise: without a window manager, or with a converter
      // started in the background, the system may never activate the window.
      win::PostActivation(*main);
    }
  }
  while (!terminated_) {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    win::Dispatch(msg);
  }
  terminated_ = true;
  detail::ApplicationAccess::DestroyForms();
}

void TApplication::Terminate() {
  // No WM_QUIT: it would also end a message box or the save dialog that is open right now. Only a
  // program that shows no form (the watcher) lets its box go with it: nobody awaits its answer.
  terminated_ = true;
  if (!showMainForm_ && win::g_lonelyBox != nullptr) {
    PostMessageW(win::g_lonelyBox, WM_CLOSE, 0, 0);
  }
  PostMessageW(win::InternalWindow(), win::kMsgWake, 0, 0);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Terminate();
      continue;
    }
    win::Dispatch(msg);
  }
}

void TApplication::ShowException(const std::u16string& message) {
  win::ShowBox(message, MB_ICONERROR, "error");
}

void ShowMessage(const std::u16string& text) {
  win::ShowBox(text, 0, "info");
}

}  // namespace tarvelo
