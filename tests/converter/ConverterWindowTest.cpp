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

#ifdef _WIN32
TEST(ConverterWindow, ParkedBelowTheScreenAtItsRightEdge) {
  Installation inst;
  PutJobs(inst, {"A.ps"});
  ShownWindow window("Erzeuge PDF-Datei");
  ChildProcess conv;
  ASSERT_TRUE(StartConverter(conv, inst));

  auto rect = window.Wait(kProgramWait);
  ASSERT_TRUE(rect) << "the converter's window was never shown";
  EXPECT_EQ(rect->width, 194 + kFrameExtraWidth);
  EXPECT_EQ(rect->height, 30 + kFrameExtraHeight);
  EXPECT_EQ(rect->left + rect->width, window.ScreenWidth());
  EXPECT_EQ(rect->top, window.ScreenHeight() + 500);
  auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(PressEscape(*dialog));
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
}
#else
// Compositors keep windows inside the screen: a window parked below it would show at once. So
// nothing of the panel is shown while the dialog waits; once answered, its first shown strip
// rises from the screen's bottom edge at the work area's right edge.
TEST(ConverterWindow, NothingShownBeforeTheDialogIsAnsweredThenRisesFromTheBottomEdge) {
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "answered" : "cancelled");
    Installation inst;
    PutJobs(inst, {"A.ps"});
    ShownWindow window("Erzeuge PDF-Datei");
    ChildProcess conv;
    ASSERT_TRUE(StartConverter(conv, inst));
    auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(window.Wait(std::chrono::milliseconds(300))) << "shown behind the dialog";
    if (!answer) {
      ASSERT_TRUE(PressEscape(*dialog));
      EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
      EXPECT_FALSE(window.Wait(std::chrono::milliseconds(0)));
      continue;
    }
    ASSERT_TRUE(PressReturn(*dialog));
    auto rect = window.Wait(kProgramWait);
    ASSERT_TRUE(rect) << "the panel was never shown";
    EXPECT_EQ(rect->width, 194 + kFrameExtraWidth);
    EXPECT_EQ(rect->height, 10);
    EXPECT_EQ(rect->left + rect->width, window.ScreenWidth());
    EXPECT_EQ(rect->top + rect->height, window.ScreenHeight());
    conv.Kill();
  }
}
#endif

}  // namespace
}  // namespace tarvelo::test
