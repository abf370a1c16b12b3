// The system layer's folder units: the listing, a temporary folder of our own, and the watch for
// file names changing in a folder without an event loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "TestSupport.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "system/DirEnum.h"
#include "system/NameChangeWatch.h"
#include "system/TempFolder.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

TEST(DirEnum, EveryEntryWithWhetherItIsAFolder) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "job.ps", "x");
  fs::create_directory(dir.path() / "sub");
  std::map<std::u16string, bool> seen;
  ASSERT_EQ(EnumerateFolder(dir.dir(), [&](const std::u16string& name,
                                           bool isFolder) { seen[name] = isFolder; }),
            std::error_code());
  // The map sorts by name, so the order of the listing does not matter. The entries "." and ".."
  // are reported as folders too, and callers have to skip them themselves.
  const std::map<std::u16string, bool> expected{
      {u".", true}, {u"..", true}, {u"job.ps", false}, {u"sub", true}};
  EXPECT_EQ(seen, expected);
  EXPECT_NE(EnumerateFolder(dir.dir() + u"missing" + PathDelim, [](const auto&, bool) {}),
            std::error_code())
      << "a folder that is not there cannot be listed, and says so";
}

TEST(TempFolder, MadeFreshAndGoneWithEverythingInIt) {
  // Lives outside the block, because the folder's object is destroyed at its end and the path is
  // still needed to look for what remains.
  std::u16string path;
  {
    TTempFolder temp;
    EXPECT_TRUE(temp.Path().empty());
    ASSERT_EQ(temp.Make(), std::error_code());
    path = temp.Path();
    ASSERT_TRUE(fs::is_directory(test::ToPath(path)));
    TTempFolder other;
    ASSERT_EQ(other.Make(), std::error_code());
    EXPECT_NE(other.Path(), path) << "each its own";
    // A filled subfolder makes the clean-up prove itself: removing a folder without first emptying
    // it fails.
    fs::create_directory(test::ToPath(path) / "gs");
    test::WriteFile(test::ToPath(path) / "gs" / "left.tmp", "x");
  }
  EXPECT_FALSE(fs::exists(test::ToPath(path)));
}

TEST(NameChangeWatch, FileNamesChangingInTheFolderOnly) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "sub");
  // The watch has to exist before the changes, while "sub" is made earlier so that it cannot count
  // as one.
  TNameChangeWatch watch(dir.dir());
  EXPECT_FALSE(watch.Changed(50));
  fs::create_directory(dir.path() / "another");
  test::WriteFile(dir.path() / "sub" / "deeper", "x");
  EXPECT_FALSE(watch.Changed(100)) << "a folder's name or a file below a subfolder is no change";
  test::WriteFile(dir.path() / "stop", "");
  // The file was written before this call, so the watch must notice changes from its construction
  // on, not only while Changed waits.
  EXPECT_TRUE(watch.Changed(2000));
  EXPECT_TRUE(watch.Changed(0)) << "it stays seen";

  // A folder that is not there can still be given to a watch, which then reports no change.
  TNameChangeWatch nowhere(dir.dir() + u"missing");
  EXPECT_FALSE(nowhere.Changed(10));
}

}  // namespace
}  // namespace tarvelo
