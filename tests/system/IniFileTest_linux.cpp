/*
 * Checks what a written INI value does to its file on Linux: the permission bits, the byte order
 * mark, the number of files in the folder, and the error when permissions forbid the write. Umask
 * and AsNobody change state of the whole process and put it back in their destructors, so the
 * inner blocks of the tests decide what each write runs under.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/Errors.h"
#include "system/IniFile.h"

namespace tarvelo {
namespace {

using test::TempDir;

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// The {} becomes a default directory_iterator, which marks the end. Subfolders count as one entry;
// "." and ".." are not listed.
size_t EntriesIn(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// umask() sets the new mask and returns the previous one, so one call both saves and sets.
struct Umask {
  explicit Umask(mode_t m) : old(umask(m)) {}
  ~Umask() { umask(old); }
  mode_t old;
};

// Runs with the effective ids of an unprivileged user, so that permissions count for root too.
struct AsNobody {
  // The group changes while the user is still root; after seteuid the process could no longer take
  // a foreign group.
  AsNobody() { ok = geteuid() == 0 && setegid(65534) == 0 && seteuid(65534) == 0; }
  ~AsNobody() {
    if (ok) {
      EXPECT_EQ(seteuid(0), 0);
      EXPECT_EQ(setegid(0), 0);
    }
  }
  bool ok = false;
};

// Another message text still returns true, but marks the test as failed.
bool WriteFails(const std::u16string& file) {
  try {
    TIniFile(file).WriteString(u"settings", u"savepath", u"x");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"In " + file + u" kann nicht geschrieben werden");
    return true;
  }
  return false;
}

TEST(IniFileLinux, NewFileFollowsTheUmaskExistingFileKeepsItsMode) {
  TempDir dir;
  {
    Umask mask(022);
    TIniFile(dir.dir() + u"a.ini").WriteString(u"s", u"k", u"v");
  }
  {
    Umask mask(077);
    TIniFile(dir.dir() + u"b.ini").WriteString(u"s", u"k", u"v");
  }
  // Both follow from 0666 with the mask's bits taken away: 022 leaves 0644, 077 leaves 0600.
  EXPECT_EQ(ModeOf(dir.path() / "a.ini"), 0644u);
  EXPECT_EQ(ModeOf(dir.path() / "b.ini"), 0600u);

  test::WriteFile(dir.path() / "c.ini", "[s]\nk=old\n");
  chmod((dir.path() / "c.ini").c_str(), 0640);
  TIniFile(dir.dir() + u"c.ini").WriteString(u"s", u"k", u"new");
  EXPECT_EQ(ModeOf(dir.path() / "c.ini"), 0640u);
  EXPECT_EQ(test::ReadFile(dir.path() / "c.ini"), "[s]\nk=new\n");
  EXPECT_EQ(EntriesIn(dir.path()), 3u);  // no temporary file left behind
}

TEST(IniFileLinux, ByteOrderMarkIsKept) {
  TempDir dir;
  test::WriteFile(dir.path() / "t.ini", "\xEF\xBB\xBF[settings]\nsavepath=a\n");
  TIniFile ini(dir.dir() + u"t.ini");
  EXPECT_EQ(ini.ReadString(u"settings", u"savepath", u""), u"a");
  ini.WriteString(u"settings", u"savepath", u"b");
  EXPECT_EQ(test::ReadFile(dir.path() / "t.ini"), "\xEF\xBB\xBF[settings]\nsavepath=b\n");
}

TEST(IniFileLinux, ReadOnlyFileOrFolderRefusesTheWrite) {
  TempDir dir;
  auto folder = dir.path() / "settings";
  std::filesystem::create_directory(folder);
  test::WriteFile(folder / "ro.ini", "[settings]\nsavepath=old\n");
  chmod((folder / "ro.ini").c_str(), 0444);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown((folder / "ro.ini").c_str(), 65534, 65534), 0);
  auto dirText = test::ToU16(folder) + u"/";
  {
    AsNobody nobody;
    if (!nobody.ok) GTEST_SKIP() << "needs root to act as another user";
    // The folder belongs to the acting user, so putting a new file in place of ro.ini would be
    // allowed; the refusal has to come from the file's own mode 0444.
    EXPECT_TRUE(WriteFails(dirText + u"ro.ini"));
    // Now the folder itself takes no new entries. The chmod works because the acting user owns it.
    chmod(folder.c_str(), 0555);
    EXPECT_TRUE(WriteFails(dirText + u"new.ini"));
  }
  EXPECT_EQ(test::ReadFile(folder / "ro.ini"), "[settings]\nsavepath=old\n");
  // Only ro.ini: neither new.ini nor a temporary file came of the refused writes.
  EXPECT_EQ(EntriesIn(folder), 1u);
}

}  // namespace
}  // namespace tarvelo
