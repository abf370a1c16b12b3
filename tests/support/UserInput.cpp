/*
 * Reaches screen coordinates by adding the form's position, border and caption height.
 */
#include "UserInput.h"

namespace tarvelo::test {

void MovePointerToClient(const TForm& form, int x, int y) {
  MovePointerTo(form.Left() + kFrameBorder + x, form.Top() + kFrameBorder + kCaptionHeight + y);
}

}  // namespace tarvelo::test
