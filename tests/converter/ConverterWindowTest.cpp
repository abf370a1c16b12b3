// Where the real converter parks its window after a complete start-up, measured from outside.
#include <gtest/gtest.h>

#include <thread>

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

// The panel of conv once its buttons are revealed.
std::optional<Geometry> RevealedPanel(const ChildProcess& conv) {
  auto panel = WaitForShownWindow(OwnerOf(conv), kSucceededCaption, kProgramWait);
  std::optional<Geometry> g;
  if (panel && PollUntil(
                   [&] {
                     g = WindowGeometry(*panel);
                     return g && g->height == 125 + kFrameExtraHeight;
                   },
                   kProgramWait)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its last step
    return WindowGeometry(*panel);
  }
  return std::nullopt;
}

// Panels shown at once stand one above the other at the work area's right edge, none over
// another; a place given up is the next one's.
TEST(ConverterWindow, PanelsShownAtOnceStandInAColumn) {
  Installation inst;
  MakeSpoolFolder(inst);
  std::filesystem::create_directory(inst.dir() / "out");
  SaveInto(inst, inst.dir() / "out");
  std::vector<Geometry> panels;
  ChildProcess convs[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    PutJobs(inst, {"0123456789abcdeJob" + std::to_string(i) + ".ps"});  // each its own PDF
    ASSERT_TRUE(StartConverter(convs[i], inst));
    auto dialog = WaitForShownWindow(OwnerOf(convs[i]), kSaveDialogCaption, kProgramWait);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(PressReturn(*dialog));
    auto panel = RevealedPanel(convs[i]);
    ASSERT_TRUE(panel);
    panels.push_back(*panel);
    if (i == 1) convs[0].Kill();  // the lowest panel closes
  }
  EXPECT_EQ(panels[1].x, panels[0].x);
  EXPECT_EQ(panels[1].height, panels[0].height);
  EXPECT_EQ(panels[1].y + panels[1].height, panels[0].y) << "directly above the first";
  EXPECT_EQ(panels[2].x, panels[0].x);
  EXPECT_EQ(panels[2].y, panels[0].y) << "the first free place again";
  for (ChildProcess& conv : convs) conv.Kill();
}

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
