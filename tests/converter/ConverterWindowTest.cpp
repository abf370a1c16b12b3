// Where the real converter parks its window after a complete start-up, measured from outside.
#include <gtest/gtest.h>

#include "ConverterRun.h"
#include "ScreenUser.h"
#include "ShownWindow.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/Button.h"
#include "desktop/Screen.h"
#include "desktop/Timer.h"

namespace tarvelo::test {
namespace {

TEST(ConverterWindow, ParkedBelowTheScreenAtItsRightEdge) {
  Installation inst;
  PutJobs(inst, {"A.ps"});
  // Must exist before the converter starts: the window may be on screen for a moment only, and the
  // watch reports the geometry of its first showing.
  ShownWindow window("Erzeuge PDF-Datei");
  ChildProcess conv;
  ASSERT_TRUE(StartConverter(conv, inst));

  auto rect = window.Wait(kProgramWait);
  ASSERT_TRUE(rect) << "the converter's window was never shown";
  EXPECT_EQ(rect->width, 194 + kFrameExtraWidth);
  EXPECT_EQ(rect->height, 30 + kFrameExtraHeight);
  // The right edges meet exactly, while the top lies 500 pixels below the screen: at a height of
  // 1080 it is 1580, so no part shows.
  EXPECT_EQ(rect->left + rect->width, window.ScreenWidth());
  EXPECT_EQ(rect->top, window.ScreenHeight() + 500);
  // A.ps brings up the save dialog, and the converter exits with 0 once Escape dismisses it.
  auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(PressEscape(*dialog));
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
}

}  // namespace
}  // namespace tarvelo::test
