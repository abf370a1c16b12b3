// Start-up failures of the real converter: the boxes it shows, that it waits for them, and that
// it claims nothing.
#include <gtest/gtest.h>

#include <optional>

#include "ConverterRun.h"
#include "TestSupport.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

struct NamespaceCase {
  const char* name;
  std::optional<std::string> globalIni;  // none: the file is missing
  bool unusable = false;                 // present, but it cannot name one folder level
};

TEST(ConverterFailure, UnreadableNamespaceIsReportedAndNothingIsClaimed) {
  const NamespaceCase cases[] = {
      {"missing res/global.ini", std::nullopt},
      {"empty namespace", "[settings]\r\nnamespace=\r\n"},
      {"namespace with a separator", "[settings]\r\nnamespace=a/b\r\n", true},
      {"namespace ..", "[settings]\r\nnamespace=..\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    if (c.globalIni) {
      inst.WriteGlobalIni(*c.globalIni);
    } else {
      inst.RemoveGlobalIni();
    }
    PutJobs(inst, {"A.ps"});

    ChildProcess conv;
    ASSERT_TRUE(StartConverter(conv, inst));
    auto box = WaitForBox(inst, 1, kProgramWait);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "tarvelo");
    EXPECT_EQ(box->kind, "info");
    EXPECT_EQ(box->text, c.unusable
                             ? "spoolvane.exe: Der Namespace in " +
                                   ToUtf8(ToU16(inst.res() / "global.ini")) + " ist ungültig."
                             : std::string(kNamespaceMessage));
    EXPECT_TRUE(conv.Running()) << "the converter must wait for the box";

    ASSERT_TRUE(ConfirmBox(conv, "tarvelo", kProgramWait));
    EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
    EXPECT_EQ(Boxes(inst).size(), 1u);
    EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{"A.ps"});
    EXPECT_FALSE(fs::exists(inst.settingsDir()));
  }
}

// The quit request of the shutdown signal must not close the box the user still has to read.
TEST(ConverterFailure, ShutdownSignalLeavesTheOpenBoxToTheUser) {
  Installation inst;
  inst.RemoveGlobalIni();
  ChildProcess conv;
  ASSERT_TRUE(StartConverter(conv, inst));
  ASSERT_TRUE(WaitForBox(inst, 1, kProgramWait));

  WriteFile(inst.res() / "update.flag", "");
  EXPECT_FALSE(PollUntil([&] { return !conv.Running(); }, std::chrono::seconds(2)))
      << "the converter ended while its box was open";

  ASSERT_TRUE(ConfirmBox(conv, "tarvelo", kProgramWait));
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
}

// Without res the shutdown watch cannot be armed: the general error handler reports it, and the
// start-up stops before it reads or claims anything.
TEST(ConverterFailure, MissingResFolderShowsErrorBoxThenEnds) {
  Installation inst;
  fs::remove_all(inst.res());
  PutJobs(inst, {"A.ps"});

  ChildProcess conv;
  ASSERT_TRUE(StartConverter(conv, inst));
  auto box = WaitForBox(inst, 1, kProgramWait);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "tarvelo");
  EXPECT_EQ(box->kind, "error");
  EXPECT_FALSE(box->text.empty());
  EXPECT_TRUE(conv.Running()) << "the converter must wait for the box";

  ASSERT_TRUE(ConfirmBox(conv, "tarvelo", kProgramWait));
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
  EXPECT_EQ(Boxes(inst).size(), 1u);
  EXPECT_EQ(FileNames(inst.spoolDir()), std::set<std::string>{"A.ps"});
  EXPECT_FALSE(fs::exists(inst.settingsDir()));
}

}  // namespace
}  // namespace tarvelo::test
