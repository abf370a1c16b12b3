/*
 * Checks on Linux that FindFiles lists a symlink to a folder under its own name with the file tag
 * 0, and does not search behind it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FileSearch.h"
#include "TestSupport.h"

namespace tarvelo {
namespace {

TEST(FindFilesLinux, SymlinkToAFolderIsAFileAndNotEntered) {
  test::TempDir root;
  std::filesystem::create_directory(root.path() / "real");
  test::WriteFile(root.path() / "real" / "inner.ps", "x");
  std::filesystem::create_directory_symlink(root.path() / "real", root.path() / "link.ps");

  TStringList list;
  FindFiles(list, root.dir(), u"*.ps", true, true, false);
  // Following the link would add link.ps/inner.ps as a third entry.
  ASSERT_EQ(list.size(), 2u);
  for (const auto& e : list) {
    if (e.Text == root.dir() + u"link.ps") {
      EXPECT_EQ(e.Tag, 0);
    } else {
      EXPECT_EQ(e.Text, root.dir() + u"real/inner.ps");
    }
  }
}

}  // namespace
}  // namespace tarvelo
