// The parts of a form that both backends share: which points are bare surface, pointer entry,
// presses and the default button.
#include <algorithm>

#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Form.h"
#include "desktop/FrameStyle.h"
#include "desktop/Label.h"
#include "desktop/Screen.h"

namespace tarvelo {

TRect CloseBoxRect(int outerWidth) {
  const TFrameStyle& style = kFrameStyle;
  const int right = outerWidth - kFrameBorder - style.closeBoxRight;
  const int top = kFrameBorder + (kCaptionHeight - 1 - style.closeBoxSize) / 2;
  return TRect{right - style.closeBoxSize, top, right, top + style.closeBoxSize};
}

void TForm::SetCloseBox(bool shown, const std::u16string& hint) {
  closeBoxShown_ = shown;
  closeBoxHint_ = hint;
  UpdateCloseBox();
}

}  // namespace tarvelo

namespace tarvelo::detail {

bool FormAccess::InCloseBox(const TForm& form, int x, int y) {
  if (!form.closeBoxShown_) return false;
  const TRect box = CloseBoxRect(form.Width());
  return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
}

void FormAccess::CloseBoxClicked(TForm& form) {
  if (!form.closeBoxShown_) return;
  Application().Guard([&form] {
    if (form.OnCloseBoxClick) form.OnCloseBoxClick(&form);
  });
}

// The bounds are half-open: a label at Left 10 with Width 50 covers x 10 to 59, and x 60 is bare
// again. A hidden label covers nothing.
bool FormAccess::IsBareSurface(const TForm& form, int x, int y) {
  if (x < 0 || y < 0 || x >= form.ClientWidth() || y >= form.ClientHeight()) return false;
  for (const TLabel* label : form.labels_) {
    if (label->Visible() && x >= label->Left() && x < label->Left() + label->Width() &&
        y >= label->Top() && y < label->Top() + label->Height()) {
      return false;
    }
  }
  return true;
}

// Turns a stream of pointer reports into one OnMouseEnter per entry: only a change from false to
// true raises it, and a report with over false arms the next one.
void FormAccess::PointerMoved(TForm& form, bool over) {
  const bool came = over && !form.pointerOnBare_;
  // Stored before the handler runs, so a report that arrives during OnMouseEnter is compared with
  // the new state.
  form.pointerOnBare_ = over;
  if (!came) return;
  Application().Guard([&form] {
    if (form.OnMouseEnter) form.OnMouseEnter(&form);
  });
}

void FormAccess::MouseDown(TForm& form, TMouseButton button, int x, int y) {
  Application().Guard([&form, button, x, y] {
    if (form.OnMouseDown) form.OnMouseDown(&form, button, x, y);
  });
}

void FormAccess::EnterPressed(TForm& form) {
  TButton* button = form.defaultButton_;
  if (button && button->Visible() && form.Visible()) button->Click();
}

void FormAccess::AddLabel(TForm& form, TLabel* label) {
  form.labels_.push_back(label);
}

void FormAccess::RemoveLabel(TForm& form, TLabel* label) {
  // Erases by pointer value; a label that is not in the list changes nothing.
  std::erase(form.labels_, label);
}

}  // namespace tarvelo::detail
