// The desktop layer's rules that need no window: the snap to the work area, the save dialog's
// filter text and the gauge's filled width.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/Gauge.h"
#include "desktop/SaveDialog.h"
#include "desktop/Snap.h"

namespace tarvelo {
namespace {

TEST(Snap, EdgesCloserThanTheDistanceSnap) {
  const TRect area{0, 0, 1920, 1040};
  const struct {
    TRect window, expected;
  } cases[] = {
      {{4, 4, 204, 63}, {0, 0, 200, 59}},
      {{5, 5, 205, 64}, {5, 5, 205, 64}},
      {{-3, 100, 197, 159}, {0, 100, 200, 159}},
      {{1716, 977, 1916, 1036}, {1720, 981, 1920, 1040}},
      {{1724, 985, 1924, 1044}, {1720, 981, 1920, 1040}},
      {{1715, 976, 1915, 1035}, {1715, 976, 1915, 1035}},
  };
  for (const auto& c : cases) {
    const TRect r = SnapToWorkArea(c.window, area, 5);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
  }
  const TRect off = SnapToWorkArea({3, 3, 203, 62}, area, 0);
  EXPECT_EQ(off.Left, 3);
}

TEST(SaveDialogFilter, PairsOfTextAndPattern) {
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(ParseFilter(u"PDF-Datei|*.pdf"), (Pairs{{u"PDF-Datei", u"*.pdf"}}));
  EXPECT_EQ(ParseFilter(u"A|*.a|B|*.b;*.c"), (Pairs{{u"A", u"*.a"}, {u"B", u"*.b;*.c"}}));
  EXPECT_EQ(ParseFilter(u"Nur Text"), Pairs{});
  EXPECT_EQ(ParseFilter(u""), Pairs{});
}

// Rounded down, so that the bar reaches the end only at 100; a value outside 0..100 is clamped.
TEST(GaugeFill, ValueIsTheShareOfTheInnerWidth) {
  const struct {
    int value, innerWidth, filled;
  } cases[] = {{50, 180, 90}, {99, 180, 178}, {100, 180, 180}, {130, 180, 180},
               {-1, 180, 0},  {50, 0, 0},     {50, -4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(GaugeFillWidth(c.value, c.innerWidth), c.filled) << c.value << " of " << c.innerWidth;
  }
}

}  // namespace
}  // namespace tarvelo
