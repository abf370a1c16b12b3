/*
 * Runs FindFiles over small trees in temporary folders and checks the listed paths and tags, 0 for
 * a file and 1 for a folder. The three flags after the mask switch on descending into subfolders,
 * listing folders, and listing even folders whose names miss the mask. Expected lists of several
 * entries are compared through Sorted, while IndexOf checks that a folder precedes its contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FileNames.h"
#include "FileSearch.h"
#include "TestSupport.h"
#include "core/Paths.h"
#include "core/Text.h"

namespace tarvelo {

// Stands outside the unnamed namespace so that argument-dependent lookup finds it from GoogleTest
// and the standard library.
bool operator==(const TListEntry& a, const TListEntry& b) {
  return a.Text == b.Text && a.Tag == b.Tag;
}

void PrintTo(const TListEntry& e, std::ostream* os) {
  *os << ToUtf8(e.Text) << " #" << e.Tag;
}

namespace {

using test::Sep;
using test::TempDir;
using test::ToPath;

void Touch(const TempDir& root, std::u16string_view relative) {
  test::WriteFile(root.path() / ToPath(Sep(relative)), "%!PS\n");
}

void Folder(const TempDir& root, std::u16string_view relative) {
  std::filesystem::create_directories(root.path() / ToPath(Sep(relative)));
}

// The platform's enumeration order is not fixed; compare the entries as sets.
TStringList Sorted(TStringList list) {
  // The tag breaks ties between equal paths, so equal sets of entries always end up in the same
  // order.
  std::sort(list.begin(), list.end(), [](const TListEntry& a, const TListEntry& b) {
    return a.Text < b.Text || (a.Text == b.Text && a.Tag < b.Tag);
  });
  return list;
}

// An absent text yields list.size(), which is above every real index.
size_t IndexOf(const TStringList& list, const std::u16string& text) {
  auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.Text == text; });
  return static_cast<size_t>(it - list.begin());
}

// Three files match *.ps here, the hidden one included; the others miss it by their ending, and
// sub.ps is a folder whose inner.ps takes a descent to reach.
class SpoolSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    Touch(spool_, u"Job1.PS");
    Touch(spool_, u"b.ps");
    Touch(spool_, u"job1.ps.tmp");
    Touch(spool_, u"job2.psx");
    Touch(spool_, u"note.txt");
    hidden_ = test::CreateHiddenFile(spool_.path(), u"hidden.ps");
    Folder(spool_, u"sub.ps");
    Touch(spool_, u"sub.ps|inner.ps");
  }
  TempDir spool_;
  std::u16string hidden_;
};

TEST_F(SpoolSearch, ConverterCallListsMatchingFilesInTheirOwnCase) {
  const std::u16string dir = spool_.dir();
  const TStringList expected =
      Sorted({{dir + u"Job1.PS", 0}, {dir + u"b.ps", 0}, {dir + hidden_, 0}});
  // The folder is accepted with or without its trailing separator, and the listed paths must be
  // identical.
  const std::u16string withoutSep = dir.substr(0, dir.size() - 1);
  for (const auto& folder : {dir, withoutSep}) {
    for (const auto* mask : {u"*.ps", u"*.PS"}) {
      TStringList list;
      FindFiles(list, folder, mask, false, false, true);
      EXPECT_EQ(Sorted(list), expected);
    }
  }
}

TEST_F(SpoolSearch, AppendsOnlyAndTwiceWhenCalledTwice) {
  TStringList list{{u"kept", 7}};
  FindFiles(list, spool_.dir(), u"*.ps", false, false, true);
  FindFiles(list, spool_.dir(), u"*.ps", false, false, true);
  // One kept entry plus three matches from each call: 1 + 3 + 3 = 7.
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0], (TListEntry{u"kept", 7}));
  // Unsorted on purpose: entries 1 to 3 must equal 4 to 6 in order too.
  EXPECT_TRUE(std::equal(list.begin() + 1, list.begin() + 4, list.begin() + 4));
}

TEST_F(SpoolSearch, MissingFolderAndEmptyMaskAddNothing) {
  TStringList list{{u"kept", 0}};
  FindFiles(list, spool_.dir() + u"missing", u"*", true, true, true);
  FindFiles(list, spool_.dir(), u"", true, true, false);
  EXPECT_EQ(list, (TStringList{{u"kept", 0}}));
}

TEST(FindFiles, DescendListsMatchingFoldersBeforeTheirContents) {
  TempDir root;
  Folder(root, u"keep.ps");
  Touch(root, u"keep.ps|inner.ps");
  Folder(root, u"other|deeper.ps");
  Touch(root, u"other|deep.ps");
  Touch(root, u"other|skip.txt");
  const std::u16string dir = root.dir();

  TStringList list;
  FindFiles(list, dir, u"*.ps", true, true, false);
  EXPECT_EQ(Sorted(list), Sorted({{dir + u"keep.ps", 1},
                                  {Sep(dir + u"keep.ps|inner.ps"), 0},
                                  {Sep(dir + u"other|deeper.ps"), 1},
                                  {Sep(dir + u"other|deep.ps"), 0}}));
  // Sorting hid the order, so it is checked on the raw list.
  EXPECT_LT(IndexOf(list, dir + u"keep.ps"), IndexOf(list, Sep(dir + u"keep.ps|inner.ps")));

  TStringList every;
  FindFiles(every, dir, u"*.ps", true, true, true);
  EXPECT_EQ(every.size(), list.size() + 1);  // "other" as well
  EXPECT_LT(IndexOf(every, dir + u"other"), IndexOf(every, Sep(dir + u"other|deep.ps")));

  TStringList filesOnly;
  // With folder listing off, the last flag adds nothing, yet both folders are still entered.
  FindFiles(filesOnly, dir, u"*.ps", true, false, true);
  EXPECT_EQ(Sorted(filesOnly),
            Sorted({{Sep(dir + u"keep.ps|inner.ps"), 0}, {Sep(dir + u"other|deep.ps"), 0}}));
}

TEST(FindFiles, QuestionMarkListsOneCharacterNames) {
  TempDir root;
  Touch(root, u"a");
  Touch(root, u"ab");
  Folder(root, u"c");
  TStringList list;
  FindFiles(list, root.dir(), u"?", false, true, false);
  EXPECT_EQ(Sorted(list), Sorted({{root.dir() + u"a", 0}, {root.dir() + u"c", 1}}));
}

}  // namespace
}  // namespace tarvelo
