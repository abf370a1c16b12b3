// Win32 timers (SetTimer on our hidden window, so ticks also arrive inside modal loops), push
// buttons (BUTTON children of a form's client window), the gauge (a child window that paints
// itself) and labels (painted by the form's client window, Form_win.cpp).
#include <windows.h>

#include <map>

#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/FrameStyle.h"
#include "desktop/Gauge.h"
#include "desktop/Label.h"
#include "desktop/Timer.h"
#include "desktop/Win32Desktop_p.h"

namespace tarvelo {

struct TTimer::Impl {
  TTimer* owner = nullptr;
  UINT_PTR id = 0;
  int interval = 1000;
  bool enabled = false;
};

struct TButton::Impl {
  TButton* owner = nullptr;
  HWND hwnd = nullptr;
  std::u16string caption;
  bool isDefault = false;
};

namespace win {
namespace {

// Live timers by the id that WM_TIMER carries. The constructor enters a timer and the destructor
// erases it, so an id that is not found belongs to a timer already destroyed.
std::map<UINT_PTR, TTimer::Impl*>& Timers() {
  static std::map<UINT_PTR, TTimer::Impl*> timers;
  return timers;
}

// Starts at 1 and does not hand out an id twice, so a tick still queued for a destroyed timer
// cannot reach a newer one.
UINT_PTR NextTimerId() {
  static UINT_PTR next = 0;
  return ++next;
}

// Stops the running timer, if there is one, then starts it when it should tick; the interval
// counts from now. With the interval set to 0 an enabled timer stays silent while Enabled()
// remains true, and a later SetInterval(500) makes it tick again.
void Restart(TTimer::Impl& t) {
  KillTimer(InternalWindow(), t.id);
  if (t.enabled && t.interval > 0) SetTimer(InternalWindow(), t.id, t.interval, nullptr);
}

}  // namespace

// Called for WM_TIMER of our hidden window. A handler may destroy its own timer, so the timer is
// looked up for every tick.
void TimerTick(UINT_PTR id) {
  auto it = Timers().find(id);
  // KillTimer does not take back a WM_TIMER already in the queue. Such a late tick ends here,
  // whether its timer is gone or just disabled.
  if (it == Timers().end() || !it->second->enabled) return;
  TTimer* timer = it->second->owner;
  Application().Guard([timer] {
    if (timer->OnTimer) timer->OnTimer(timer);
  });
}

void ButtonClicked(HWND button) {
  auto* impl = reinterpret_cast<TButton::Impl*>(GetWindowLongPtrW(button, GWLP_USERDATA));
  if (impl) impl->owner->Click();
}

}  // namespace win

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->id = win::NextTimerId();
  win::Timers()[impl_->id] = impl_.get();
}

TTimer::~TTimer() {
  KillTimer(win::InternalWindow(), impl_->id);
  win::Timers().erase(impl_->id);
}

void TTimer::SetInterval(int ms) {
  // An unchanged interval must not restart the timer: setting it again before a tick is due would
  // put that tick off each time.
  if (ms == impl_->interval) return;
  impl_->interval = ms;
  win::Restart(*impl_);
}

int TTimer::Interval() const {
  return impl_->interval;
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == impl_->enabled) return;
  impl_->enabled = enabled;
  win::Restart(*impl_);
}

bool TTimer::Enabled() const {
  return impl_->enabled;
}

// Without WS_VISIBLE the button starts hidden, as on Qt, and BS_OWNERDRAW makes Windows ask the
// parent to paint it.
TButton::TButton(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  // Drawn by us (DrawButton), in the look of the frame and the gauge.
  impl_->hwnd = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 75,
                                25, detail::FormAccess::Of(*owner).client, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  // ButtonClicked and DrawButton start from a window handle and find the button through this
  // pointer. The Impl lives on the heap, so its address holds as long as the button does.
  SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
  SendMessageW(impl_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win::FormFont()), FALSE);
  win::WatchPointerOver(impl_->hwnd);
}

TButton::~TButton() {
  if (Default()) SetDefault(false);
  // Destroying the form's client window takes its children along; the handle is then no window any
  // more and must not be destroyed again.
  if (IsWindow(impl_->hwnd)) DestroyWindow(impl_->hwnd);
}

void TButton::SetCaption(const std::u16string& caption) {
  // Stored first, because SetWindowTextW can repaint the button at once and DrawButton takes the
  // caption from here.
  impl_->caption = caption;
  SetWindowTextW(impl_->hwnd, win::Wide(caption).c_str());
}

std::u16string TButton::Caption() const {
  return impl_->caption;
}

void TButton::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(impl_->hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  win::RecheckPointer(*owner_);
}

void TButton::SetVisible(bool visible) {
  ShowWindow(impl_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  win::RecheckPointer(*owner_);
}

bool TButton::Visible() const {
  // The button's own style bit. IsWindowVisible would also ask the parents and say no for a shown
  // button on a form still hidden.
  return (GetWindowLongPtrW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TButton::ShowAsDefault(bool isDefault) {
  impl_->isDefault = isDefault;
  InvalidateRect(impl_->hwnd, nullptr, FALSE);
}

namespace {

// A flat push button: a light vertical gradient inside a one-pixel border with cut corners, the
// default button's border in the gauge's blue; darker while pressed.
void DrawButtonFace(const DRAWITEMSTRUCT& item, const std::u16string& caption, bool isDefault) {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // The border lines below stop one pixel short of each corner, so these four pixels keep the
  // client colour and the corners look cut.
  win::FillSolid(dc, r, kFrameStyle.client);
  const TRgb border = isDefault ? kGaugeStyle.fillBottom : kGaugeStyle.border;
  const TRgb top = pressed ? TRgb{0xdc, 0xe3, 0xec} : TRgb{0xff, 0xff, 0xff};
  const TRgb bottom = pressed ? TRgb{0xd0, 0xd8, 0xe3} : TRgb{0xe9, 0xed, 0xf2};
  const int h = r.bottom - r.top;
  // Rows 1 to h - 2 lie between the border lines. At h = 25 and y = 12 the red part of an
  // unpressed face is 255 + (233 - 255) * 12 / 24 = 244. For h up to 2 the loop does not run, so
  // mix never divides by 0.
  for (int y = 1; y < h - 1; ++y) {
    auto mix = [y, h](int a, int b) { return static_cast<uint8_t>(a + (b - a) * y / (h - 1)); };
    win::FillSolid(dc, RECT{r.left + 1, r.top + y, r.right - 1, r.top + y + 1},
                   TRgb{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)});
  }
  win::FillSolid(dc, RECT{r.left + 1, r.top, r.right - 1, r.top + 1}, border);
  win::FillSolid(dc, RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, border);
  win::FillSolid(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, border);
  win::FillSolid(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, border);
  if (isDefault) {
    win::FillSolid(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.top + 2},
                   kGaugeStyle.fillHighlight);
  }
  HGDIOBJ oldFont = SelectObject(dc, win::FormFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x1a, 0x1f, 0x26));
  RECT text = r;
  if (pressed) OffsetRect(&text, 0, 1);
  const std::wstring wide = win::Wide(caption);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// kGaugeStyle: the client colour around a track with a one-pixel border, the filled part a
// vertical gradient with a lighter first line. Drawn off-screen first, so that a gauge repainted
// 20 times a second does not flicker.
void PaintGauge(HDC target, const RECT& r, int value) {
  const TGaugeStyle& style = kGaugeStyle;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  // Made from target, not from dc: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

  win::FillSolid(dc, RECT{0, 0, w, h}, kFrameStyle.client);
  const RECT frame{style.inset, style.inset, w - style.inset, h - style.inset};
  if (frame.right - frame.left >= 3 && frame.bottom - frame.top >= 3) {
    win::FillSolid(dc, frame, style.border);
    const RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    win::FillSolid(dc, inner, style.track);
    const int filled = GaugeFillWidth(value, inner.right - inner.left);
    const int rows = inner.bottom - inner.top;
    // In a track of 11 rows, row 0 takes the highlight, row 5 is halfway at a + (b - a) * 5 / 10,
    // and row 10 is exactly fillBottom.
    for (int y = 0; filled > 0 && y < rows; ++y) {
      auto mix = [y, rows](int a, int b) {
        return static_cast<uint8_t>(rows > 1 ? a + (b - a) * y / (rows - 1) : a);
      };
      const TRgb line = y == 0 ? style.fillHighlight
                               : TRgb{mix(style.fillTop.r, style.fillBottom.r),
                                      mix(style.fillTop.g, style.fillBottom.g),
                                      mix(style.fillTop.b, style.fillBottom.b)};
      win::FillSolid(dc, RECT{inner.left, inner.top + y, inner.left + filled, inner.top + y + 1},
                     line);
    }
  }
  BitBlt(target, r.left, r.top, w, h, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

LRESULT CALLBACK GaugeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* gauge = reinterpret_cast<const TGauge*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      PaintGauge(dc, r, gauge ? gauge->Value() : 0);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Says that the background is done. PaintGauge covers the whole window anyway, and erasing
      // first would bring back the flicker.
      return 1;
    case WM_MOUSEMOVE:
      // Covers the client area while shown: the pointer over it is not on bare surface.
      if (TForm* form = win::FormOfWindow(hwnd)) detail::FormAccess::PointerMoved(*form, false);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterGaugeClass() {
  // A static local registers the class at the first gauge only; a second registration under the
  // same name would fail.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = GaugeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = win::kGaugeClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

struct TGauge::Impl {
  TForm* owner = nullptr;
  HWND hwnd = nullptr;
};

TGauge::TGauge(TForm* owner) : impl_(std::make_unique<Impl>()) {
  RegisterGaugeClass();
  impl_->owner = owner;
  HWND client = detail::FormAccess::Of(*owner).client;
  RECT r{};
  GetClientRect(client, &r);
  // Fills the client area; the client window keeps it so when it is resized (Form_win.cpp).
  impl_->hwnd = CreateWindowExW(0, win::kGaugeClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right,
                                r.bottom, client, nullptr, GetModuleHandleW(nullptr), nullptr);
  // GaugeProc casts this back to a TGauge, so it must be the gauge itself, where a button stores
  // its Impl.
  SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Below the controls made after it, whatever the order of creation.
  SetWindowPos(impl_->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TGauge::~TGauge() {
  if (IsWindow(impl_->hwnd)) DestroyWindow(impl_->hwnd);
}

void TGauge::SetVisible(bool visible) {
  ShowWindow(impl_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  win::RecheckPointer(*impl_->owner);
}

bool TGauge::Visible() const {
  return (GetWindowLongPtrW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TGauge::ValueChanged() {
  InvalidateRect(impl_->hwnd, nullptr, FALSE);
}

void TGauge::Repaint() {
  // RDW_UPDATENOW sends WM_PAINT before the call returns, so the value shows even while a handler
  // keeps the message loop waiting.
  RedrawWindow(impl_->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

struct TLabel::Impl {
  std::u16string caption;
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
};

namespace {

// The label's rectangle on the client window is painted again (with the form's background).
void InvalidateLabel(const TForm& form, const TLabel& label) {
  const RECT r{label.Left(), label.Top(), label.Left() + label.Width(),
               label.Top() + label.Height()};
  InvalidateRect(detail::FormAccess::Of(form).client, &r, TRUE);
}

// The size of one line of text in the forms' font.
SIZE TextSize(const std::u16string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, win::FormFont());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // An empty text keeps this size: no width, but the height of one line.
  SIZE size{0, tm.tmHeight};
  const std::wstring wide = win::Wide(text);
  if (!wide.empty()) GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  return size;
}

}  // namespace

TLabel::TLabel(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->height = TextSize(u"").cy;
  detail::FormAccess::AddLabel(*owner_, this);
}

TLabel::~TLabel() {
  // Only marks the area. The paint comes later, when the label has left the form's list and is not
  // drawn again.
  InvalidateLabel(*owner_, *this);
  detail::FormAccess::RemoveLabel(*owner_, this);
}

void TLabel::SetCaption(const std::u16string& caption) {
  if (caption == impl_->caption) return;
  // Marks the old bounds, and the second call the new ones. When a caption shrinks from 80 to 50
  // pixels, the second covers only 50, and the other 30 would keep the old text.
  InvalidateLabel(*owner_, *this);
  impl_->caption = caption;
  const SIZE size = TextSize(caption);
  impl_->width = size.cx;
  impl_->height = size.cy;
  InvalidateLabel(*owner_, *this);
  win::RecheckPointer(*owner_);
}

std::u16string TLabel::Caption() const {
  return impl_->caption;
}

void TLabel::SetPosition(int left, int top) {
  // The old place must be marked before left and top change, or the text would stay there too.
  InvalidateLabel(*owner_, *this);
  impl_->left = left;
  impl_->top = top;
  InvalidateLabel(*owner_, *this);
  win::RecheckPointer(*owner_);
}

int TLabel::Left() const {
  return impl_->left;
}
int TLabel::Top() const {
  return impl_->top;
}
int TLabel::Width() const {
  return impl_->width;
}
int TLabel::Height() const {
  return impl_->height;
}

void TLabel::SetVisible(bool visible) {
  if (visible == impl_->visible) return;
  impl_->visible = visible;
  // One call is enough, since showing or hiding leaves the bounds as they were.
  InvalidateLabel(*owner_, *this);
  win::RecheckPointer(*owner_);
}

bool TLabel::Visible() const {
  return impl_->visible;
}

namespace win {
void DrawButton(const DRAWITEMSTRUCT& item) {
  auto* impl = reinterpret_cast<TButton::Impl*>(GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
  // The pointer is null while CreateWindowExW is still running, and nothing is drawn then.
  if (impl) DrawButtonFace(item, impl->caption, impl->isDefault);
}
}  // namespace win

}  // namespace tarvelo
