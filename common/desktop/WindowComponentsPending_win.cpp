// Stand-ins so that the Windows build links until the Win32 backend of the notification panel's
// components exists: the gauge, the label, the save dialog, opening a document, the drag and the
// default button's look. Each does nothing; remove this file with that backend.
#include <windows.h>

#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Gauge.h"
#include "desktop/Label.h"
#include "desktop/SaveDialog.h"
#include "desktop/Win32Desktop_p.h"

namespace tarvelo {

struct TGauge::Impl {
  bool visible = true;
};
TGauge::TGauge(TForm*) : impl_(std::make_unique<Impl>()) {}
TGauge::~TGauge() = default;
void TGauge::SetVisible(bool visible) {
  impl_->visible = visible;
}
bool TGauge::Visible() const {
  return impl_->visible;
}
void TGauge::Repaint() {}
void TGauge::ValueChanged() {}

struct TLabel::Impl {
  std::u16string caption;
  int left = 0, top = 0;
  bool visible = true;
};
TLabel::TLabel(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>()) {
  detail::FormAccess::AddLabel(*owner_, this);
}
TLabel::~TLabel() {
  detail::FormAccess::RemoveLabel(*owner_, this);
}
void TLabel::SetCaption(const std::u16string& caption) {
  impl_->caption = caption;
}
std::u16string TLabel::Caption() const {
  return impl_->caption;
}
void TLabel::SetPosition(int left, int top) {
  impl_->left = left;
  impl_->top = top;
}
int TLabel::Left() const {
  return impl_->left;
}
int TLabel::Top() const {
  return impl_->top;
}
int TLabel::Width() const {
  return 0;
}
int TLabel::Height() const {
  return 0;
}
void TLabel::SetVisible(bool visible) {
  impl_->visible = visible;
}
bool TLabel::Visible() const {
  return impl_->visible;
}

bool TSaveDialog::Execute() {
  return false;
}

void TButton::ShowAsDefault(bool) {}

void TForm::BeginWindowDrag() {}

namespace detail {
void OpenWithDesktop(const TForm&, const std::u16string&) {}
TRect WorkAreaOf(const TRect&) {
  return WorkArea();
}
}  // namespace detail

}  // namespace tarvelo
