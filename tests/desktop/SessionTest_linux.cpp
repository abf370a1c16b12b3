// Which of Qt's platforms the programs take for the session they find: X11 wherever an X server
// is there (Xwayland beside a Wayland compositor too, since only there can the panel be placed),
// Wayland without one, nothing without either; a platform named by the user stays.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "desktop/qt/Session_p.h"

namespace tarvelo {
namespace {

TEST(SessionLinux, PlatformForTheSession) {
  const struct {
    const char* platform;  // QT_QPA_PLATFORM before, nullptr: unset
    const char* display;
    const char* wayland;
    bool usable;
    const char* chosen;  // QT_QPA_PLATFORM after, nullptr: unset
  } cases[] = {
      {nullptr, ":0", nullptr, true, "xcb"},
      {nullptr, ":0", "wayland-0", true, "xcb;wayland"},
      {nullptr, nullptr, "wayland-0", true, "wayland"},
      {nullptr, "", "wayland-0", true, "wayland"},
      {nullptr, nullptr, nullptr, false, nullptr},
      {"", "", "", false, ""},
      {"offscreen", nullptr, "wayland-0", true, "offscreen"},
  };
  auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-"));
    const test::EnvVar platform("QT_QPA_PLATFORM", value(c.platform));
    const test::EnvVar display("DISPLAY", value(c.display));
    const test::EnvVar wayland("WAYLAND_DISPLAY", value(c.wayland));
    EXPECT_EQ(session::ChoosePlatform(), c.usable);
    const char* chosen = getenv("QT_QPA_PLATFORM");
    if (c.chosen) {
      ASSERT_NE(chosen, nullptr);
      EXPECT_STREQ(chosen, c.chosen);
    } else {
      EXPECT_EQ(chosen, nullptr);
    }
  }
}

}  // namespace
}  // namespace tarvelo
