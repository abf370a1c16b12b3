#pragma once
// Internal to the desktop layer's backends and its tests: hooks that are not part of the
// programs' API.
#include <string>
#include <vector>

#include "desktop/Application.h"
#include "desktop/Form.h"
#include "desktop/Screen.h"

namespace tarvelo::detail {

struct ApplicationAccess {
  // OnActivate of the form, through the general error handler.
  static void RaiseActivation(TForm* form);
  // OnDestroy of every form (last first), then deletes them.
  static void DestroyForms();
  // Tests only: lets one process run the application again after Run() has returned.
  static void ResetForTests();
};

// Test hooks, in a build with tests only (TARVELO_TEST_HOOKS; elsewhere they do nothing): tests
// of the real programs see which boxes appeared in the file named by TARVELO_BOX_LOG, one line
// "<caption>\t<kind>\t<text>" (UTF-8) per box.
void LogBox(const std::u16string& caption, const char* kind, const std::u16string& text);
// Each watch armed appends "<process id>\t<folder>" (UTF-8) to the file named by
// TARVELO_WATCH_LOG, so that tests wait for a program's watches rather than probing them.
void LogArmedWatch(unsigned long processId, const std::u16string& dir);
// Backend: appends line to the file named by the environment variable, when that is set and not
// empty; true then (even when the file could not be written).
bool AppendToEnvLog(const char* variable, const std::string& line);

// Backend of ShellOpen: hands path to the desktop, not awaited, failures silent.
void OpenWithDesktop(const TForm& owner, const std::u16string& path);

// The work area of the display the rectangle is on (most of it; the nearest when on none).
TRect WorkAreaOf(const TRect& window);

// What the backends report to the portable half of a form (Form.cpp):
// - Pointer: for every pointer move over the window, and when the pointer leaves it,
//   PointerMoved(form, over) with over = IsBareSurface(form, x, y) for a point of the client area
//   that no shown child window (button, gauge) covers; false when the pointer is over a child
//   window, the frame or the caption bar, or left the window. Also after a child was shown or
//   hidden under a still pointer, as the system's synthetic moves do.
// - Presses: a press of any mouse button on such a bare point calls MouseDown(form, button, x, y);
//   presses on children go to the children.
// - Close box: a left press and its release both in the shown close box (InCloseBox, window
//   coordinates) call CloseBoxClicked(form); such a press starts no drag.
// - Enter (Return or keypad Enter) while the form or one of its controls has the keyboard focus
//   calls EnterPressed(form); Escape does nothing.
// - TForm::BeginWindowDrag, and a drag by the caption bar, put the window's rectangle through
//   SnapToWorkArea (Snap.h) with MagneticSize() and the work area of the display the window is on
//   (WorkAreaOf). SetLeft/SetTop never snap.
struct FormAccess {
  static TForm::Impl& Of(const TForm& form) { return *form.impl_; }

  // A point of the client area (client coordinates) that no shown label covers. The backend has
  // already ruled out its child windows.
  static bool IsBareSurface(const TForm& form, int x, int y);
  // The pointer moved (or a control under it appeared or went); over: it is on bare surface now.
  // Raises OnMouseEnter when it came onto bare surface.
  static void PointerMoved(TForm& form, bool over);
  // A press of any button on bare surface: raises OnMouseDown.
  static void MouseDown(TForm& form, TMouseButton button, int x, int y);
  // A point of the window (frame included) inside the shown close box.
  static bool InCloseBox(const TForm& form, int x, int y);
  // Raises OnCloseBoxClick while the close box is shown.
  static void CloseBoxClicked(TForm& form);
  // Enter: the default button's click while it is shown.
  static void EnterPressed(TForm& form);
  // The form's labels, for painting (Win32) and hit-testing.
  static const std::vector<TLabel*>& Labels(const TForm& form) { return form.labels_; }
  static void AddLabel(TForm& form, TLabel* label);
  static void RemoveLabel(TForm& form, TLabel* label);
};

}  // namespace tarvelo::detail
