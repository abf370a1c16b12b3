// The converter's notification panel on its real form: geometry of the slide-in and the reveal,
// the gauge, the countdown, the pointer, dragging with snapping, the buttons and Enter.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "PrivateDisplay.h"
#include "TarveloMain.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/SaveDialog.h"
#include "desktop/Screen.h"

namespace tarvelo {
namespace {

using converter::CloseCountdown;
using converter::TMainForm;

int WorkAreaHeight() {
  const TRect area = WorkArea();
  return area.Bottom - area.Top;
}

// The desktop these figures are worked out for.
bool IsTestDesktop() {
  return ScreenWidth() == test::kDisplayWidth && ScreenHeight() == test::kDisplayHeight &&
         WorkAreaHeight() == test::kWorkAreaHeight;
}

class Panel : public testing::Test {
 protected:
  void SetUp() override {
    test::UseApplication();
    // A namespace of this process's own: panels of tests run side by side would otherwise
    // take each other's places on the screen.
    static const std::u16string ns =
        u"panel-test-" + FromUtf8(std::to_string(std::random_device{}()));
    converter::Namespace = ns;
    // Away from where the panel comes: the display may be shared with earlier tests.
    test::MovePointerTo(10, 10);
    form_ = std::make_unique<TMainForm>();
    // What the start-up does before the conversion run: the first size, parked below the screen.
    form_->SetClientHeight(30);
    form_->SetClientWidth(194);
    form_->SetLeft(ScreenWidth() - form_->Width());
    form_->SetTop(ScreenHeight() + 500);
    CloseCountdown = 20;
    form_->Show();
  }

  void TearDown() override { form_.reset(); }

  TMainForm& form() { return *form_; }

  // The panel as it stands once the slide-in arrived (timers driven by hand, none running).
  void Busy() {
    form().ConversionStarted();
    form().PositionTimer.SetEnabled(false);
    form().GaugeTimer.SetEnabled(false);
    while (form().Top() > WorkAreaHeight() - form().Height()) form().PositionTimerTimer(nullptr);
  }

  // The panel counting down, its countdown timer switched off until the test wants it.
  void CountingDown() {
    Busy();
    form().ConversionSucceeded();
    form().AfterPDFWasCreatedTimer.SetEnabled(false);
    while (form().ClientHeight() < 125) form().AfterPDFWasCreatedTimerTimer(nullptr);
    form().CloseWindowTimer.SetEnabled(false);
    test::HandleMessagesFor(100);
  }

  std::vector<std::string> Opened() const { return opened_.Lines(); }

  // Records the label's text after each tick of timer, running its handler first.
  void RecordTicks(TTimer& timer, const std::function<void()>& afterTick) {
    auto handler = timer.OnTimer;
    timer.OnTimer = [handler, afterTick](TObject* s) {
      handler(s);
      afterTick();
    };
  }

  test::TempDir temp_;
  test::EnvLog opened_{"TARVELO_OPEN_LOG"};  // what the buttons handed to the desktop
  std::unique_ptr<TMainForm> form_;
};

TEST_F(Panel, ComponentsAndTimersAsCreated) {
  EXPECT_EQ(form().Caption(), u"Erzeuge PDF-Datei");
  EXPECT_TRUE(form().Gauge.Visible());
  EXPECT_EQ(form().Gauge.Value(), 0);
  for (TButton* b : {&form().OpenPDFFileButton, &form().OpenPDFPathButton, &form().CloseButton,
                     &form().ProcessButton}) {
    EXPECT_FALSE(b->Visible());
  }
  EXPECT_FALSE(form().Label3.Visible());
  EXPECT_EQ(form().Label3.Caption(), u"Fenster schließt sich in 20 Sekunden");
  EXPECT_EQ(form().Label3.Left(), 8);
  EXPECT_EQ(form().Label3.Top(), 99);
  // Sized to its text, and that text fits the panel beside the buttons' column.
  EXPECT_GT(form().Label3.Width(), 100);
#ifdef _WIN32
  // Wine's own Tahoma is wider than Windows' (193 pixels for this text, 173 with Windows').
  const bool wineTahoma =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  const bool wineTahoma = false;
#endif
  if (!wineTahoma) {
    EXPECT_LE(form().Label3.Left() + form().Label3.Width(), 194);
  }
  EXPECT_GE(form().Label3.Height(), 11);
  EXPECT_TRUE(form().OpenPDFFileButton.Default());
  EXPECT_EQ(form().MagneticSize(), 5);
  const struct {
    TTimer* timer;
    int interval;
  } timers[] = {{&form().PositionTimer, 50},
                {&form().GaugeTimer, 50},
                {&form().AfterPDFWasCreatedTimer, 50},
                {&form().CloseWindowTimer, 1000}};
  for (const auto& t : timers) {
    EXPECT_FALSE(t.timer->Enabled());
    EXPECT_EQ(t.timer->Interval(), t.interval);
  }
  const TSaveOptions& o = form().SaveDialog.Options;
  EXPECT_TRUE(o.OverwritePrompt && o.HideReadOnly && o.EnableSizing);
}

// 1920 by 1080 with a work area 1040 high, frame +6/+29.
TEST_F(Panel, WorkedGeometryOfSlideInAndReveal) {
  if (!IsTestDesktop()) GTEST_SKIP() << "needs a 1920x1080 desktop with a work area 1040 high";
  EXPECT_EQ(form().Left(), 1720);
  EXPECT_EQ(form().Top(), 1580);
  EXPECT_EQ(form().Width(), 200);
  EXPECT_EQ(form().Height(), 59);

  form().ConversionStarted();
  EXPECT_EQ(form().Top(), 1080);
  EXPECT_TRUE(form().PositionTimer.Enabled());
  EXPECT_TRUE(form().GaugeTimer.Enabled());
  EXPECT_TRUE(form().Gauge.Visible());
  form().PositionTimer.SetEnabled(false);
  form().GaugeTimer.SetEnabled(false);

  for (int tick = 1; tick <= 9; ++tick) form().PositionTimerTimer(nullptr);
  EXPECT_EQ(form().Top(), 990);
  form().PositionTimer.SetEnabled(true);  // the arriving tick switches it off
  form().PositionTimerTimer(nullptr);
  EXPECT_EQ(form().Top(), 981);
  EXPECT_EQ(form().Top() + form().Height(), 1040);
  EXPECT_FALSE(form().PositionTimer.Enabled());

  form().ConversionSucceeded();
  EXPECT_EQ(form().Caption(), u"PDF-Datei erzeugt");
  EXPECT_TRUE(form().AfterPDFWasCreatedTimer.Enabled());
  form().AfterPDFWasCreatedTimer.SetEnabled(false);
  form().GaugeTimer.SetEnabled(true);
  for (int tick = 1; tick <= 9; ++tick) {
    form().AfterPDFWasCreatedTimerTimer(nullptr);
    EXPECT_EQ(form().Top(), 981 - 10 * tick);
    EXPECT_EQ(form().ClientHeight(), 30 + 10 * tick);
  }
  EXPECT_EQ(form().Top(), 891);
  EXPECT_FALSE(form().GaugeTimer.Enabled());
  EXPECT_FALSE(form().Gauge.Visible());
  form().AfterPDFWasCreatedTimer.SetEnabled(true);
  form().AfterPDFWasCreatedTimerTimer(nullptr);
  EXPECT_EQ(form().ClientHeight(), 125);
  EXPECT_EQ(form().Height(), 154);
  EXPECT_EQ(form().Top(), 886);
  EXPECT_EQ(form().Left(), 1720);
  EXPECT_FALSE(form().AfterPDFWasCreatedTimer.Enabled());
  EXPECT_TRUE(form().CloseWindowTimer.Enabled());
  for (TButton* b : {&form().OpenPDFFileButton, &form().OpenPDFPathButton, &form().CloseButton}) {
    EXPECT_TRUE(b->Visible());
  }
  EXPECT_FALSE(form().ProcessButton.Visible());
  EXPECT_TRUE(form().Label3.Visible());
  EXPECT_EQ(form().Label3.Caption(), u"Fenster schließt sich in 20 Sekunden");

  // What the window system reports agrees after the moves have been handled.
  test::HandleMessagesFor(100);
  EXPECT_EQ(form().Top(), 886);
  EXPECT_EQ(form().Height(), 154);
}

// A final top that the 10-pixel steps reach exactly is not yet passed: one more step, then back.
TEST_F(Panel, SlideInStopsOnlyPastTheFinalTop) {
  const struct {
    int clientHeight;
    int ticks;
  } cases[] = {{30, 10}, {31, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientHeight);
    form().SetClientHeight(c.clientHeight);
    form().ConversionStarted();
    form().GaugeTimer.SetEnabled(false);
    const int finalTop = WorkAreaHeight() - form().Height();
    int ticks = 0;
    while (form().PositionTimer.Enabled() && ticks < 1000) {
      form().PositionTimerTimer(nullptr);
      ++ticks;
    }
    EXPECT_EQ(form().Top(), finalTop);
    if (IsTestDesktop()) {
      EXPECT_EQ(ticks, c.ticks);
    }
  }
}

TEST_F(Panel, SlideInByItsTimerArrivesOnTheWorkArea) {
  form().ConversionStarted();
  ASSERT_TRUE(test::HandleMessagesUntil([&] { return !form().PositionTimer.Enabled(); }, 15000));
  EXPECT_EQ(form().Top() + form().Height(), WorkAreaHeight());
  EXPECT_LT(WorkAreaHeight(), ScreenHeight()) << "the work area must be smaller than the screen";
  EXPECT_TRUE(form().GaugeTimer.Enabled()) << "the gauge goes on while busy";
  EXPECT_TRUE(form().Visible());
}

TEST_F(Panel, GaugeStepsByFourAndWraps) {
  std::vector<int> values;
  for (int tick = 1; tick <= 26; ++tick) {
    form().GaugeTimerTimer(nullptr);
    values.push_back(form().Gauge.Value());
  }
  std::vector<int> expected;
  for (int v = 4; v <= 96; v += 4) expected.push_back(v);
  expected.push_back(0);  // the 25th tick showed 100, then set 0
  expected.push_back(4);
  EXPECT_EQ(values, expected);

  const struct {
    int set, value;
  } clamps[] = {{-5, 0}, {0, 0}, {57, 57}, {100, 100}, {104, 100}, {100000, 100}};
  for (const auto& c : clamps) {
    form().Gauge.SetValue(c.set);
    EXPECT_EQ(form().Gauge.Value(), c.value) << c.set;
  }
}

// Driven by the real timers: ten ticks, the bottom edge fixed, the countdown started at the end.
TEST_F(Panel, RevealTakesTenTicksAndKeepsTheBottomEdge) {
  Busy();
  const int bottom = form().Top() + form().Height();
  std::vector<int> heights;
  std::vector<int> bottoms;
  RecordTicks(form().AfterPDFWasCreatedTimer, [&] {
    heights.push_back(form().ClientHeight());
    bottoms.push_back(form().Top() + form().Height());
  });
  form().ConversionSucceeded();
  ASSERT_TRUE(
      test::HandleMessagesUntil([&] { return !form().AfterPDFWasCreatedTimer.Enabled(); }, 15000));
  EXPECT_EQ(heights, (std::vector<int>{40, 50, 60, 70, 80, 90, 100, 110, 120, 125}));
  EXPECT_EQ(bottoms, std::vector<int>(10, bottom));
  EXPECT_TRUE(form().CloseWindowTimer.Enabled());
  EXPECT_EQ(CloseCountdown, 20);
}

// The real countdown timer, its interval shortened: the texts from 19 down to 0, the end requested
// by the 20th tick and not before.
TEST_F(Panel, CountdownTextsAndTheEndRequest) {
  CountingDown();
  std::vector<std::u16string> texts;
  std::vector<bool> ended;
  RecordTicks(form().CloseWindowTimer, [&] {
    texts.push_back(form().Label3.Caption());
    ended.push_back(Application().Terminated());
    if (texts.size() == 20) form().CloseWindowTimer.SetEnabled(false);
  });
  EXPECT_EQ(form().Label3.Caption(), u"Fenster schließt sich in 20 Sekunden");
  form().CloseWindowTimer.SetInterval(20);
  form().CloseWindowTimer.SetEnabled(true);
  ASSERT_TRUE(test::HandleMessagesUntil([&] { return texts.size() == 20; }, 15000));
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i],
              u"Fenster schließt in " + IntToStr(19 - static_cast<int>(i)) + u" Sekunden");
    EXPECT_EQ(ended[i], i == 19) << "tick " << i + 1;
  }
  EXPECT_EQ(texts.back(), u"Fenster schließt in 0 Sekunden");
  EXPECT_EQ(CloseCountdown, 0);
}

// Real pointer moves: a bare spot holds the panel for good; buttons and the label do not.
TEST_F(Panel, PointerOnBareSurfaceHoldsThePanelForGood) {
  CountingDown();
  test::MovePointerTo(10, 10);
  form().CloseWindowTimer.SetInterval(100);
  form().CloseWindowTimer.SetEnabled(true);
  ASSERT_TRUE(test::HandleMessagesUntil([] { return CloseCountdown <= 18; }, 5000));

  // Over a button, then the label: the countdown goes on.
  test::MovePointerToClient(form(), 90, 15);
  test::HandleMessagesFor(150);
  test::MovePointerToClient(form(), 20, 104);
  test::HandleMessagesFor(150);
  EXPECT_TRUE(form().CloseWindowTimer.Enabled());
  EXPECT_TRUE(form().Label3.Visible());

  // Between the first two buttons: bare surface.
  test::MovePointerToClient(form(), 90, 31);
  ASSERT_TRUE(test::HandleMessagesUntil([&] { return !form().CloseWindowTimer.Enabled(); }, 3000));
  const int held = CloseCountdown;
  EXPECT_LT(held, 20);
  EXPECT_FALSE(form().Label3.Visible());

  // Off and on again: nothing starts it again.
  test::MovePointerTo(10, 10);
  test::HandleMessagesFor(150);
  test::MovePointerToClient(form(), 188, 80);
  test::HandleMessagesFor(400);
  EXPECT_FALSE(form().CloseWindowTimer.Enabled());
  EXPECT_EQ(CloseCountdown, held);
  EXPECT_FALSE(Application().Terminated());
}

TEST_F(Panel, PointerStraightOntoAButtonDoesNotHoldIt) {
  CountingDown();
  test::MovePointerTo(10, 10);
  test::HandleMessagesFor(100);
  form().CloseWindowTimer.SetEnabled(true);
  test::MovePointerToClient(form(), 90, 47);  // the second button
  test::HandleMessagesFor(300);
  EXPECT_TRUE(form().CloseWindowTimer.Enabled());
  EXPECT_TRUE(form().Label3.Visible());
}

// During the reveal the label vanishes for one tick at most, and the countdown still starts.
TEST_F(Panel, PointerDuringTheRevealHidesTheLabelForOneTick) {
  Busy();
  test::MovePointerTo(10, 10);
  form().ConversionSucceeded();
  form().AfterPDFWasCreatedTimer.SetEnabled(false);
  for (int tick = 0; tick < 4; ++tick) form().AfterPDFWasCreatedTimerTimer(nullptr);
  test::HandleMessagesFor(50);
  test::MovePointerToClient(form(), 188, 5);
  ASSERT_TRUE(test::HandleMessagesUntil([&] { return !form().Label3.Visible(); }, 3000))
      << "the pointer's entry was not seen";
  form().AfterPDFWasCreatedTimerTimer(nullptr);
  EXPECT_TRUE(form().Label3.Visible());
  while (form().ClientHeight() < 125) form().AfterPDFWasCreatedTimerTimer(nullptr);
  EXPECT_TRUE(form().CloseWindowTimer.Enabled());
  EXPECT_EQ(CloseCountdown, 20);
}

// A press of any button on bare surface drags the panel; a press on a control does not.
TEST_F(Panel, PressOnBareSurfaceDragsAndOnAControlDoesNot) {
  CountingDown();
  form().SetLeft(800);
  form().SetTop(400);
  test::HandleMessagesFor(100);
  for (test::Pointer button : {test::Pointer::Left, test::Pointer::Middle, test::Pointer::Right}) {
    SCOPED_TRACE(static_cast<int>(button));
    const int left = form().Left(), top = form().Top();
    test::MovePointerToClient(form(), 188, 50);
    test::HandleMessagesFor(50);
    test::DragPointer(button, {{left + 3 + 188 - 30, top + 26 + 50 - 20},
                               {left + 3 + 188 - 60, top + 26 + 50 - 40}});
    EXPECT_EQ(form().Left(), left - 60);
    EXPECT_EQ(form().Top(), top - 40);
  }

  // On a button (not the left button, which would click it), on the label, on the gauge.
  const struct {
    const char* where;
    int x, y;
    test::Pointer button;
  } controls[] = {{"button", 90, 72, test::Pointer::Right},
                  {"button", 90, 72, test::Pointer::Middle},
                  {"label", 20, 104, test::Pointer::Left}};
  for (const auto& c : controls) {
    SCOPED_TRACE(c.where);
    form().Label3.SetVisible(true);  // the drags above came onto bare surface and hid it
    const int left = form().Left(), top = form().Top();
    test::MovePointerToClient(form(), c.x, c.y);
    test::HandleMessagesFor(50);
    test::DragPointer(c.button, {{left + 3 + c.x - 50, top + 26 + c.y - 50}});
    EXPECT_EQ(form().Left(), left);
    EXPECT_EQ(form().Top(), top);
  }
  EXPECT_FALSE(Application().Terminated());
}

TEST_F(Panel, PressOnTheGaugeDoesNotDrag) {
  Busy();
  form().SetLeft(800);
  form().SetTop(400);
  test::HandleMessagesFor(100);
  test::MovePointerToClient(form(), 100, 15);
  test::HandleMessagesFor(50);
  test::DragPointer(test::Pointer::Left, {{700, 300}});
  EXPECT_EQ(form().Left(), 800);
  EXPECT_EQ(form().Top(), 400);
}

// Dragged near the work area's edges: within 5 pixels it snaps, from 5 on it does not.
TEST_F(Panel, DragSnapsToTheWorkAreaWithinFivePixels) {
  CountingDown();
  const TRect area = WorkArea();
  const struct {
    int gapRight, gapBottom;  // where the drag lets go, from the work area's right/bottom edges
    int expectedGapRight, expectedGapBottom;
  } cases[] = {{3, 4, 0, 0}, {-4, -2, 0, 0}, {5, 6, 5, 6}, {40, 1, 40, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gapRight << "," << c.gapBottom);
    form().SetLeft(700);
    form().SetTop(300);
    test::HandleMessagesFor(50);
    const int gripX = 188, gripY = 50;
    test::MovePointerToClient(form(), gripX, gripY);
    test::HandleMessagesFor(50);
    const int targetLeft = area.Right - c.gapRight - form().Width();
    const int targetTop = area.Bottom - c.gapBottom - form().Height();
    test::DragPointer(test::Pointer::Left,
                      {{targetLeft + 3 + gripX - 20, targetTop + 26 + gripY - 20},
                       {targetLeft + 3 + gripX, targetTop + 26 + gripY}});
    EXPECT_EQ(area.Right - (form().Left() + form().Width()), c.expectedGapRight);
    EXPECT_EQ(area.Bottom - (form().Top() + form().Height()), c.expectedGapBottom);
  }

  // Moves by the program never snap.
  form().SetTop(area.Bottom - form().Height() - 3);
  test::HandleMessagesFor(50);
  EXPECT_EQ(area.Bottom - (form().Top() + form().Height()), 3);
}

// The caption bar drags the panel too, with the same snap, without raising OnMouseDown.
TEST_F(Panel, CaptionBarDragsWithTheSameSnap) {
  CountingDown();
  int presses = 0;
  form().OnMouseDown = [&](TObject*, TMouseButton, int, int) { ++presses; };
  form().SetLeft(600);
  form().SetTop(300);
  test::HandleMessagesFor(50);
  const TRect area = WorkArea();
  test::MovePointerToClient(form(), 100, -12);
  test::HandleMessagesFor(50);
  const int targetLeft = area.Right - 2 - form().Width(), targetTop = 500;
  test::DragPointer(test::Pointer::Left, {{targetLeft + 3 + 100, targetTop + 26 - 12}});
  EXPECT_EQ(form().Left() + form().Width(), area.Right);
  EXPECT_EQ(form().Top(), targetTop);
  EXPECT_EQ(presses, 0);
}

// The open buttons hand the PDF and its folder (with its separator) to the desktop; every button
// ends the program.
TEST_F(Panel, ButtonsOpenThePdfOrItsFolderAndEnd) {
  const std::u16string folder = temp_.dir() + u"Ablage" + PathDelim;
  const std::u16string pdf = folder + u"Bericht über Maß.pdf";
  const struct {
    TButton TMainForm::*button;
    std::vector<std::string> opened;
  } cases[] = {
      {&TMainForm::OpenPDFFileButton, {ToUtf8(pdf)}},
      {&TMainForm::OpenPDFPathButton, {ToUtf8(folder)}},
      {&TMainForm::CloseButton, {}},
  };
  for (const auto& c : cases) {
    opened_.Clear();
    test::UseApplication();
    form().SaveDialog.FileName = pdf;
    (form().*c.button).Click();
    EXPECT_EQ(Opened(), c.opened);
    EXPECT_TRUE(Application().Terminated());
  }
#ifdef _WIN32
  opened_.Clear();
  form().SaveDialog.FileName = u"C:\\Bericht.pdf";
  form().OpenPDFPathButton.Click();
  EXPECT_EQ(Opened(), std::vector<std::string>{"C:\\"});
#endif
}

// A real click on the shown button reaches the same handler.
TEST_F(Panel, ClickOnTheShownButtonOpensThePdf) {
  CountingDown();
  form().SaveDialog.FileName = temp_.dir() + u"a.pdf";
  test::MovePointerToClient(form(), 90, 15);
  test::PressPointer(test::Pointer::Left);
  test::ReleasePointer(test::Pointer::Left);
  ASSERT_TRUE(test::HandleMessagesUntil([] { return Application().Terminated(); }, 3000));
  EXPECT_EQ(Opened(), std::vector<std::string>{ToUtf8(temp_.dir() + u"a.pdf")});
}

// Enter opens the PDF only once the buttons are shown; before, it does nothing.
TEST_F(Panel, EnterActsOnlyAfterTheReveal) {
  Busy();
  form().SaveDialog.FileName = temp_.dir() + u"b.pdf";
  test::HandleMessagesFor(50);
  test::PressEnter(form());
  test::HandleMessagesFor(300);
  EXPECT_TRUE(Opened().empty());
  EXPECT_FALSE(Application().Terminated());

  form().ConversionSucceeded();
  form().AfterPDFWasCreatedTimer.SetEnabled(false);
  while (form().ClientHeight() < 125) form().AfterPDFWasCreatedTimerTimer(nullptr);
  test::HandleMessagesFor(50);
  test::PressEnter(form());
  ASSERT_TRUE(test::HandleMessagesUntil([] { return Application().Terminated(); }, 3000));
  EXPECT_EQ(Opened(), std::vector<std::string>{ToUtf8(temp_.dir() + u"b.pdf")});
}

}  // namespace
}  // namespace tarvelo
