// Win32 labels have no window of their own: the form's client window paints the shown labels
// (FormAccess::Labels) in its WM_PAINT (Form_win.cpp); a change invalidates the old and the new
// rectangle. Width and height come from GetTextExtentPoint32W in the forms' font.
#include <windows.h>

#include "desktop/Application_p.h"
#include "desktop/Label.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {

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
  InvalidateLabel(*owner_, *this);
  detail::FormAccess::RemoveLabel(*owner_, this);
}

void TLabel::SetCaption(const std::u16string& caption) {
  if (caption == impl_->caption) return;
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
  InvalidateLabel(*owner_, *this);
  win::RecheckPointer(*owner_);
}

bool TLabel::Visible() const {
  return impl_->visible;
}

}  // namespace tarvelo
