#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "WatcherHarness.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

const char kIniError[] =
    "tarvelohelper.exe: Beim Einlesen der Datei \"res\\global.ini\" ist ein Fehler aufgetreten.";

// The spool folder without its trailing separator.
fs::path SpoolFolder(const Installation& inst) {
  return inst.spoolDir().parent_path();
}

struct BrokenIni {
  const char* name;
  std::optional<std::string> content;  // none: no res/global.ini at all
};
void PrintTo(const BrokenIni& ini, std::ostream* os) {
  *os << ini.name;
}

class WatcherNamespaceMissing : public testing::TestWithParam<BrokenIni> {};

TEST_P(WatcherNamespaceMissing, IsReportedAndNothingIsCreated) {
  Installation inst;
  if (GetParam().content) {
    inst.WriteGlobalIni(*GetParam().content);
  } else {
    inst.RemoveGlobalIni();
  }
  ExpectReportAndEnd(inst, kIniError);
  // With an empty namespace the spool folder would be <common>/tarvelo/<user>.
  const fs::path tarveloRoot = SpoolFolder(inst).parent_path().parent_path();
  EXPECT_FALSE(fs::exists(tarveloRoot / SpoolFolder(inst).filename()));
}

INSTANTIATE_TEST_SUITE_P(Ini, WatcherNamespaceMissing,
                         testing::Values(BrokenIni{"NoFile", std::nullopt},
                                         BrokenIni{"EmptyValue", "[settings]\r\nnamespace=\r\n"},
                                         BrokenIni{"NoKey", "[settings]\r\nother=standard\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A namespace that cannot name one folder level is reported like a missing one, naming the file,
// and no folder is made in or beside the spool tree.
TEST(WatcherNamespaceUnusable, IsReportedAndNothingIsCreated) {
  for (const std::string ns : {"a/b", ".."}) {
    SCOPED_TRACE(ns);
    Installation inst;
    inst.WriteGlobalIni("[settings]\r\nnamespace=" + ns + "\r\n");
    ExpectReportAndEnd(inst, "tarvelohelper.exe: Der Namespace in " +
                                 ToUtf8(ToU16(inst.res() / "global.ini")) + " ist ungültig.");
    const fs::path common = SpoolFolder(inst).parent_path().parent_path().parent_path();
    const fs::path user = SpoolFolder(inst).filename();
    EXPECT_FALSE(fs::exists(common / "tarvelo" / "a"));
    EXPECT_FALSE(fs::exists(common / user));
  }
}

TEST(WatcherSpoolFolder, FileInPlaceOfAFolderLevelIsReported) {
  Installation inst("install", SpoolLevels::Missing);
  const fs::path level = SpoolFolder(inst).parent_path();  // <common>/tarvelo/<namespace>
  std::error_code ec;
  fs::remove_all(level, ec);
  fs::create_directories(level.parent_path());
  WriteFile(level, "not a folder");
  // Something else in place of a level is a broken installation that no waiting mends.
  ExpectReportAndEnd(inst, kSpoolFolderError);
  fs::remove(level, ec);
}

}  // namespace
}  // namespace tarvelo::test
