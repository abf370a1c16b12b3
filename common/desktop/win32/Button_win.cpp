// Win32 push buttons: owner-drawn BUTTON children of a form's client window.
#include <windows.h>

#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/FrameStyle.h"
#include "desktop/Gauge.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {

// Each button is a native child window whose GWLP_USERDATA points to this struct. ButtonClicked
// and DrawButton receive just a window handle and find the object through that pointer: a click
// ends in Click(), a draw request in DrawButtonFace with the caption and default flag kept here.
// Changes of place or visibility also make the form look again at where the pointer is.
struct TButton::Impl {
  TButton* owner = nullptr;
  HWND hwnd = nullptr;
  std::u16string caption;
  bool isDefault = false;
};

namespace win {

void ButtonClicked(HWND button) {
  auto* impl = reinterpret_cast<TButton::Impl*>(GetWindowLongPtrW(button, GWLP_USERDATA));
  if (impl) impl->owner->Click();
}

}  // namespace win

TButton::TButton(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  // Drawn by us (DrawButton), in the look of the frame and the gauge.
  impl_->hwnd = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 75,
                                25, detail::FormAccess::Of(*owner).client, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  // Messages sent during CreateWindowExW come before this, so the readers of the pointer test it
  // for null.
  SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
  SendMessageW(impl_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win::FormFont()), FALSE);
  win::WatchPointerOver(impl_->hwnd);
}

TButton::~TButton() {
  if (Default()) SetDefault(false);
  // Destroying the form's frame destroys its child windows too, so this one may already be gone.
  if (IsWindow(impl_->hwnd)) DestroyWindow(impl_->hwnd);
}

void TButton::SetCaption(const std::u16string& caption) {
  impl_->caption = caption;
  SetWindowTextW(impl_->hwnd, win::Wide(caption).c_str());
}

std::u16string TButton::Caption() const {
  return impl_->caption;
}

void TButton::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(impl_->hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // The button may have moved under a resting pointer or away from it.
  win::RecheckPointer(*owner_);
}

void TButton::SetVisible(bool visible) {
  ShowWindow(impl_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  win::RecheckPointer(*owner_);
}

bool TButton::Visible() const {
  // The button's own style bit; IsWindowVisible would also say no while the form is hidden.
  return (GetWindowLongPtrW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TButton::ShowAsDefault(bool isDefault) {
  impl_->isDefault = isDefault;
  // No erase is needed, as DrawButtonFace fills the whole rectangle.
  InvalidateRect(impl_->hwnd, nullptr, FALSE);
}

namespace {

// A flat push button: a light vertical gradient inside a one-pixel border with cut corners, the
// default button's border in the gauge's blue; darker while pressed.
void DrawButtonFace(const DRAWITEMSTRUCT& item, const std::u16string& caption, bool isDefault) {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Shows through at the four corners, which nothing below paints: at 75 by 25 the top border
  // covers x 1 to 73, leaving 0 and 74.
  win::FillSolid(dc, r, kFrameStyle.client);
  const TRgb border = isDefault ? kGaugeStyle.fillBottom : kGaugeStyle.border;
  const TRgb top = pressed ? TRgb{0xdc, 0xe3, 0xec} : TRgb{0xff, 0xff, 0xff};
  const TRgb bottom = pressed ? TRgb{0xd0, 0xd8, 0xe3} : TRgb{0xe9, 0xed, 0xf2};
  win::FillGradient(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, top, bottom);
  win::FillSolid(dc, RECT{r.left + 1, r.top, r.right - 1, r.top + 1}, border);
  win::FillSolid(dc, RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, border);
  win::FillSolid(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, border);
  win::FillSolid(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, border);
  if (isDefault) {
    // Lies over the gradient's first row, just inside the top border.
    win::FillSolid(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.top + 2},
                   kGaugeStyle.fillHighlight);
  }
  HGDIOBJ oldFont = SelectObject(dc, win::FormFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x1a, 0x1f, 0x26));
  RECT text = r;
  // The caption sinks one pixel with the press.
  if (pressed) OffsetRect(&text, 0, 1);
  const std::wstring wide = win::Wide(caption);
  // DT_NOPREFIX draws an ampersand as it is, not as an underline mark.
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

}  // namespace

namespace win {
void DrawButton(const DRAWITEMSTRUCT& item) {
  auto* impl = reinterpret_cast<TButton::Impl*>(GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
  if (impl) DrawButtonFace(item, impl->caption, impl->isDefault);
}
}  // namespace win

}  // namespace tarvelo
