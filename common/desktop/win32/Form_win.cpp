// Win32 form: a borderless popup that paints its own 3 px border and 23 px caption bar, with a
// child window for the client area, so that the controls' coordinates start inside the frame.
// - Pointer: WM_MOUSEMOVE of the client window (with TrackMouseEvent for WM_MOUSELEAVE); the
//   children's WM_MOUSEMOVE / WM_MOUSELEAVE count as "not bare" (WatchPointerOver).
// - Presses: WM_LBUTTONDOWN / WM_RBUTTONDOWN / WM_MBUTTONDOWN of the client window.
// - Enter: VK_RETURN in WM_KEYDOWN for the form's windows, looked at in the message loop before
//   dispatch (Application_win.cpp).
// - Drag: ReleaseCapture, then WM_SYSCOMMAND SC_MOVE | HTCAPTION (0xF012) to the frame; the snap
//   happens in WM_MOVING.
// - Font: Tahoma, kFormFontPixels high (FormFont); the caption in the frame style's weight.
#include <windows.h>
// commctrl.h and windowsx.h need the types of windows.h.
#include <commctrl.h>
#include <windowsx.h>

#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Form.h"
#include "desktop/FrameStyle.h"
#include "desktop/Label.h"
#include "desktop/Snap.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace win {

void ButtonClicked(HWND button);

namespace {

constexpr wchar_t kFrameClass[] = L"TarveloForm";
constexpr wchar_t kClientClass[] = L"TarveloClient";
// Posted to a client window: look where the pointer is now.
constexpr UINT kMsgRecheckPointer = WM_APP + 20;
// Posted to a frame window: raise the form's first activation.
constexpr UINT kMsgActivate = WM_APP + 21;
// Posted to a frame window: make the close box's tooltip. Making a window takes a few
// milliseconds (under Wine 4-5), which the box's first showing, as a conversion starts, is not to
// wait for; the hint is needed only once the pointer comes.
constexpr UINT kMsgMakeCloseTip = WM_APP + 22;

HFONT CreateFormFont(int weight) {
  return CreateFontW(-kFormFontPixels, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

TForm::Impl* FormOf(HWND hwnd) {
  return reinterpret_cast<TForm::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

RECT CloseBoxOf(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  const TRect box = CloseBoxRect(r.right - r.left);
  return RECT{box.Left, box.Top, box.Right, box.Bottom};
}

void PaintCloseBox(HDC dc, HWND hwnd, const TForm::Impl& form) {
  const TFrameStyle& style = kFrameStyle;
  const RECT box = CloseBoxOf(hwnd);
  const bool hot = form.closeHot || form.closePressed;
  if (hot) win::FillSolid(dc, box, style.closeHotField);
  HPEN pen = CreatePen(PS_SOLID, style.closeCrossWidth,
                       win::Colour(hot ? style.closeHotCross : style.closeCross));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int inset = style.closeCrossInset;
  const int l = box.left + inset, t = box.top + inset;
  const int r = box.right - inset, b = box.bottom - inset;
  MoveToEx(dc, l, t, nullptr);
  LineTo(dc, r, b);
  MoveToEx(dc, r - 1, t, nullptr);
  LineTo(dc, l - 1, b);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// Whether a mouse message's point (client coordinates in lParam) lies in the shown close box.
bool InCloseBox(const TForm::Impl& form, LPARAM lParam) {
  return detail::FormAccess::InCloseBox(*form.owner, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

void InvalidateCloseBox(HWND hwnd) {
  const RECT box = CloseBoxOf(hwnd);
  InvalidateRect(hwnd, &box, FALSE);
}

void PaintFrame(HWND hwnd) {
  const TFrameStyle& style = kFrameStyle;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  win::FillSolid(dc, r, style.borderOuter);
  win::FillSolid(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, style.borderMiddle);
  win::FillSolid(dc, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, style.borderInner);

  // Caption bar: a vertical gradient inside the border, its last line a rule.
  win::FillGradient(
      dc, RECT{kFrameBorder, kFrameBorder, r.right - kFrameBorder, kFrameBorder + kCaptionHeight},
      style.captionTop, style.captionBottom);
  win::FillSolid(dc,
                 RECT{kFrameBorder, kFrameBorder + kCaptionHeight - 1, r.right - kFrameBorder,
                      kFrameBorder + kCaptionHeight},
                 style.captionRule);

  int textLeft = kFrameBorder + style.captionTextLeft;
  TForm::Impl* form = FormOf(hwnd);
  if (form && form->smallIcon) {
    const int size = style.captionIconSize;
    const int iconLeft = kFrameBorder + style.captionIconLeft;
    DrawIconEx(dc, iconLeft, kFrameBorder + (kCaptionHeight - size) / 2, form->smallIcon, size,
               size, 0, nullptr, DI_NORMAL);
    textLeft = iconLeft + size + style.captionIconTextGap;
  }
  wchar_t caption[256] = {};
  GetWindowTextW(hwnd, caption, 256);
  HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, win::Colour(style.captionText));
  const bool closeBox = form && form->owner->CloseBoxShown();
  const int textRight = closeBox ? CloseBoxOf(hwnd).left - style.captionTextRight
                                 : r.right - kFrameBorder - style.captionTextRight;
  RECT tr{textLeft, kFrameBorder, textRight, kFrameBorder + kCaptionHeight - 1};
  DrawTextW(dc, caption, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  if (closeBox) PaintCloseBox(dc, hwnd, *form);
  EndPaint(hwnd, &ps);
}

// Work area of the display the window is on; edges that come within the form's magnetic size
// of it snap onto it.
void Snap(const TForm& form, RECT* r) {
  if (form.MagneticSize() <= 0) return;
  const TRect window{r->left, r->top, r->right, r->bottom};
  const TRect snapped = SnapToWorkArea(window, detail::WorkAreaOf(window), form.MagneticSize());
  *r = RECT{snapped.Left, snapped.Top, snapped.Right, snapped.Bottom};
}

void MakeCloseTip(TForm::Impl& form) {
  if (form.closeTip) return;
  form.closeTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form.frame, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = form.frame;
  tool.uId = 1;
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(form.closeTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // The box's state as it is now: its rectangle and hint.
  form.owner->SetCloseBox(form.owner->CloseBoxShown(), form.owner->CloseBoxHint());
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintFrame(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      LRESULT res = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return res;
    }
    case WM_NCHITTEST: {
      // The caption bar drags the window, except from the close box, which is ours to handle;
      // the border does not resize it.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(hwnd, &p);
      if (TForm::Impl* form = FormOf(hwnd);
          form && detail::FormAccess::InCloseBox(*form->owner, p.x, p.y)) {
        return HTCLIENT;
      }
      return p.y < kFrameBorder + kCaptionHeight ? HTCAPTION : HTBORDER;
    }
    case WM_MOUSEMOVE:
      if (TForm::Impl* form = FormOf(hwnd)) {
        const bool hot = InCloseBox(*form, lParam);
        if (hot != form->closeHot) {
          form->closeHot = hot;
          InvalidateCloseBox(hwnd);
        }
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (TForm::Impl* form = FormOf(hwnd); form && form->closeHot) {
        form->closeHot = false;
        InvalidateCloseBox(hwnd);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (TForm::Impl* form = FormOf(hwnd); form && InCloseBox(*form, lParam)) {
        form->closePressed = true;
        SetCapture(hwnd);
        InvalidateCloseBox(hwnd);
      }
      return 0;
    case WM_LBUTTONUP:
      if (TForm::Impl* form = FormOf(hwnd); form && form->closePressed) {
        form->closePressed = false;
        ReleaseCapture();
        InvalidateCloseBox(hwnd);
        if (InCloseBox(*form, lParam)) detail::FormAccess::CloseBoxClicked(*form->owner);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (TForm::Impl* form = FormOf(hwnd); form && form->closePressed) {
        form->closePressed = false;
        InvalidateCloseBox(hwnd);
      }
      return 0;
    case WM_MOVING:
      if (TForm::Impl* form = FormOf(hwnd)) Snap(*form->owner, reinterpret_cast<RECT*>(lParam));
      return TRUE;
    case kMsgActivate:
      if (TForm::Impl* form = FormOf(hwnd)) detail::ApplicationAccess::RaiseActivation(form->owner);
      return 0;
    case kMsgMakeCloseTip:
      if (TForm::Impl* form = FormOf(hwnd)) MakeCloseTip(*form);
      return 0;
    case WM_CLOSE: {
      // Closing from the task bar ends the program as the main form's close does; the window
      // itself belongs to its TForm and is destroyed with it.
      TForm::Impl* form = FormOf(hwnd);
      if (form && form->owner == Application().MainForm())
        Application().Terminate();
      else
        ShowWindow(hwnd, SW_HIDE);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TForm::Impl* FormOfClient(HWND client) {
  return FormOf(GetParent(client));
}

// WM_MOUSELEAVE comes when the pointer leaves the client window's own surface, also onto a
// control on it.
void TrackLeave(HWND client) {
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, client, 0};
  TrackMouseEvent(&track);
}

// Whether the pointer is now on the form's bare surface: over the client window itself (not a
// control window on it, not the frame) and not over a shown label.
bool PointerOnBare(const TForm::Impl& form) {
  POINT p{};
  if (!GetCursorPos(&p) || WindowFromPoint(p) != form.client) return false;
  ScreenToClient(form.client, &p);
  return detail::FormAccess::IsBareSurface(*form.owner, p.x, p.y);
}

void PaintLabels(HWND client, const TForm& form) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(client, &ps);
  HGDIOBJ oldFont = SelectObject(dc, FormFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (const TLabel* label : detail::FormAccess::Labels(form)) {
    if (!label->Visible()) continue;
    const std::wstring text = Wide(label->Caption());
    TextOutW(dc, label->Left(), label->Top(), text.c_str(), static_cast<int>(text.size()));
  }
  SelectObject(dc, oldFont);
  EndPaint(client, &ps);
}

TMouseButton ButtonOf(UINT msg) {
  if (msg == WM_RBUTTONDOWN) return TMouseButton::Right;
  if (msg == WM_MBUTTONDOWN) return TMouseButton::Middle;
  return TMouseButton::Left;
}

// The client area: clicks of its buttons go to the buttons' own code (Button_win.cpp); it
// paints the form's labels and tells the form where the pointer is and where it is pressed.
LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TForm::Impl* form = FormOfClient(hwnd);
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        ButtonClicked(reinterpret_cast<HWND>(lParam));
        return 0;
      }
      break;
    case WM_PAINT:
      if (!form) break;
      PaintLabels(hwnd, *form->owner);
      return 0;
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_SIZE:
      // A gauge fills the whole client area at every size.
      for (HWND g = FindWindowExW(hwnd, nullptr, kGaugeClass, nullptr); g;
           g = FindWindowExW(hwnd, g, kGaugeClass, nullptr)) {
        SetWindowPos(g, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (!form) break;
      TrackLeave(hwnd);
      detail::FormAccess::PointerMoved(
          *form->owner, detail::FormAccess::IsBareSurface(*form->owner, GET_X_LPARAM(lParam),
                                                          GET_Y_LPARAM(lParam)));
      return 0;
    case WM_MOUSELEAVE:
      if (form) detail::FormAccess::PointerMoved(*form->owner, PointerOnBare(*form));
      return 0;
    case kMsgRecheckPointer:
      if (!form) return 0;
      if (PointerOnBare(*form)) TrackLeave(hwnd);
      detail::FormAccess::PointerMoved(*form->owner, PointerOnBare(*form));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (!form) break;
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // A press on a shown label is a press on a control without a handler.
      if (detail::FormAccess::IsBareSurface(*form->owner, x, y))
        detail::FormAccess::MouseDown(*form->owner, ButtonOf(msg), x, y);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A control on the client area: while the pointer is over it, it is not on bare surface.
LRESULT CALLBACK ControlPointerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  if (msg == WM_MOUSEMOVE) {
    if (TForm::Impl* form = FormOfClient(GetParent(hwnd)))
      detail::FormAccess::PointerMoved(*form->owner, false);
  } else if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, ControlPointerProc, 0);
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TForm* FormOfWindow(HWND hwnd) {
  HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  wchar_t cls[32] = {};
  if (!root || !GetClassNameW(root, cls, 32) || wcscmp(cls, kFrameClass) != 0) return nullptr;
  TForm::Impl* form = FormOf(root);
  return form ? form->owner : nullptr;
}

void WatchPointerOver(HWND control) {
  SetWindowSubclass(control, ControlPointerProc, 0, 0);
}

void RecheckPointer(const TForm& form) {
  PostMessageW(detail::FormAccess::Of(form).client, kMsgRecheckPointer, 0, 0);
}

HFONT FormFont() {
  static const HFONT font = CreateFormFont(FW_NORMAL);
  return font;
}

HFONT CaptionFont() {
  static const HFONT font = CreateFormFont(kFrameStyle.captionTextWeight);
  return font;
}

void PostActivation(const TForm& form) {
  PostMessageW(detail::FormAccess::Of(form).frame, kMsgActivate, 0, 0);
}

// Registered by EnsureDesktop (Application_win.cpp).
void RegisterFormClasses() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kFrameClass;
  RegisterClassExW(&wc);

  wc.lpfnWndProc = ClientProc;
  wc.hbrBackground = CreateSolidBrush(win::Colour(kFrameStyle.client));
  wc.lpszClassName = kClientClass;
  RegisterClassExW(&wc);
}

}  // namespace win

TForm::TForm() : impl_(std::make_unique<Impl>()) {
  win::EnsureDesktop();
  impl_->owner = this;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  const int clientW = 300, clientH = 200;
  impl_->frame = CreateWindowExW(WS_EX_APPWINDOW, win::kFrameClass, L"", WS_POPUP | WS_CLIPCHILDREN,
                                 0, 0, clientW + kFrameExtraWidth, clientH + kFrameExtraHeight,
                                 nullptr, nullptr, inst, nullptr);
  SetWindowLongPtrW(impl_->frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
  impl_->client = CreateWindowExW(
      0, win::kClientClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, kFrameBorder,
      kFrameBorder + kCaptionHeight, clientW, clientH, impl_->frame, nullptr, inst, nullptr);
}

TForm::~TForm() {
  if (impl_->frame) DestroyWindow(impl_->frame);
  if (impl_->bigIcon) DestroyIcon(impl_->bigIcon);
  if (impl_->smallIcon) DestroyIcon(impl_->smallIcon);
}

void TForm::UpdateCloseBox() {
  HWND frame = impl_->frame;
  if (!impl_->closeTip && closeBoxShown_ && !impl_->closeTipDue) {
    impl_->closeTipDue = true;
    PostMessageW(frame, win::kMsgMakeCloseTip, 0, 0);
  }
  if (impl_->closeTip) {
    // Hidden: an empty rectangle that the pointer can never be in.
    const std::wstring hint = win::Wide(closeBoxHint_);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = frame;
    tool.uId = 1;
    tool.rect = closeBoxShown_ ? win::CloseBoxOf(frame) : RECT{};
    tool.lpszText = const_cast<wchar_t*>(hint.c_str());
    SendMessageW(impl_->closeTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(impl_->closeTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!closeBoxShown_) SendMessageW(impl_->closeTip, TTM_POP, 0, 0);
  }
  if (!closeBoxShown_) {
    impl_->closeHot = false;
    impl_->closePressed = false;
  }
  InvalidateRect(frame, nullptr, FALSE);
}

void TForm::SetCaption(const std::u16string& caption) {
  SetWindowTextW(impl_->frame, win::Wide(caption).c_str());
}

std::u16string TForm::Caption() const {
  wchar_t buf[1024] = {};
  GetWindowTextW(impl_->frame, buf, 1024);
  return win::FromWide(buf);
}

void TForm::AssignApplicationIcon() {
  // The programs carry MAINICON in their resources; a binary without one gets the system's.
  HINSTANCE inst = GetModuleHandleW(nullptr);
  auto load = [inst](int size) {
    auto icon = static_cast<HICON>(LoadImageW(inst, L"MAINICON", IMAGE_ICON, size, size, 0));
    if (!icon) icon = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
    return icon;
  };
  if (impl_->bigIcon) DestroyIcon(impl_->bigIcon);
  if (impl_->smallIcon) DestroyIcon(impl_->smallIcon);
  impl_->bigIcon = load(GetSystemMetrics(SM_CXICON));
  impl_->smallIcon = load(16);
  SendMessageW(impl_->frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(impl_->bigIcon));
  SendMessageW(impl_->frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(impl_->smallIcon));
  InvalidateRect(impl_->frame, nullptr, FALSE);
}

void TForm::SetStayOnTop(bool stayOnTop) {
  SetWindowPos(impl_->frame, stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::SetShowInTaskBar(bool show) {
  LONG_PTR ex = GetWindowLongPtrW(impl_->frame, GWL_EXSTYLE);
  ex = show ? (ex | WS_EX_APPWINDOW) & ~WS_EX_TOOLWINDOW
            : (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
  SetWindowLongPtrW(impl_->frame, GWL_EXSTYLE, ex);
}

namespace {
RECT OuterRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}
}  // namespace

int TForm::Left() const {
  return OuterRect(impl_->frame).left;
}
int TForm::Top() const {
  return OuterRect(impl_->frame).top;
}
int TForm::Width() const {
  RECT r = OuterRect(impl_->frame);
  return r.right - r.left;
}
int TForm::Height() const {
  RECT r = OuterRect(impl_->frame);
  return r.bottom - r.top;
}
int TForm::ClientWidth() const {
  return Width() - kFrameExtraWidth;
}
int TForm::ClientHeight() const {
  return Height() - kFrameExtraHeight;
}

void TForm::SetLeft(int left) {
  SetWindowPos(impl_->frame, nullptr, left, Top(), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  win::RecheckPointer(*this);
}

void TForm::SetTop(int top) {
  SetWindowPos(impl_->frame, nullptr, Left(), top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  win::RecheckPointer(*this);
}

namespace {
// The top left corner stays; the frame grows or shrinks to the right and downward.
void SetClientSize(TForm::Impl& impl, int width, int height) {
  SetWindowPos(impl.frame, nullptr, 0, 0, width + kFrameExtraWidth, height + kFrameExtraHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(impl.client, nullptr, kFrameBorder, kFrameBorder + kCaptionHeight, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(impl.frame, nullptr, FALSE);
  win::RecheckPointer(*impl.owner);
}
}  // namespace

void TForm::SetClientWidth(int width) {
  SetClientSize(*impl_, width, ClientHeight());
}
void TForm::SetClientHeight(int height) {
  SetClientSize(*impl_, ClientWidth(), height);
}

bool TForm::Visible() const {
  return IsWindowVisible(impl_->frame);
}
void TForm::Show() {
  ShowWindow(impl_->frame, SW_SHOW);
}
void TForm::Hide() {
  ShowWindow(impl_->frame, SW_HIDE);
}

namespace {

HHOOK g_dragHook = nullptr;

// The system's move loop ends on the left button's release only; a drag begun with the right or
// the middle button ends on that button's release, so the loop is shown it as a left release.
LRESULT CALLBACK DragEndHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message == WM_RBUTTONUP || msg->message == WM_MBUTTONUP) msg->message = WM_LBUTTONUP;
  }
  return CallNextHookEx(g_dragHook, code, wParam, lParam);
}

}  // namespace

void TForm::BeginWindowDrag() {
  // The system's move loop, as a press on the caption bar starts it (SC_MOVE | HTCAPTION); it
  // returns when the button is released. WM_MOVING snaps the edges meanwhile.
  if (g_dragHook) return;  // already inside one
  g_dragHook = SetWindowsHookExW(WH_GETMESSAGE, DragEndHook, nullptr, GetCurrentThreadId());
  ReleaseCapture();
  SendMessageW(impl_->frame, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  if (g_dragHook) UnhookWindowsHookEx(g_dragHook);
  g_dragHook = nullptr;
}

}  // namespace tarvelo
