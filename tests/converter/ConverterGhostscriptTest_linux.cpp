// What only Linux shows of a conversion's Ghostscript and of the converters' locks: Ghostscript
// (the real one, not forwarded) writes only into a temporary folder of its own, and the locks lie
// where no other user can take them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ConverterRun.h"
#include "ScreenUser.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {
namespace fs = std::filesystem;

constexpr char kPrefix[] = "20240501120000_";
constexpr uid_t kOtherUser = 65534;  // nobody

Env With(Env env, const std::string& name, const std::string& value) {
  std::erase_if(env, [&](const auto& e) { return e.first == name; });
  env.emplace_back(name, value);
  return env;
}

// Ghostscript's SAFER mode lets a job write and delete files in its temporary folder: that folder
// is the converter's own, not the one other programs share, and it goes with the conversion.
TEST(ConverterGhostscriptLinux, JobTouchesNothingInTheSharedTemporaryFolder) {
  Installation inst;
  TempDir out;
  TempDir shared;
  SaveInto(inst, out.path());
  WriteFile(shared.path() / "fremd.txt", "bleibt");
  const std::string dir = shared.path().string();
  MakeSpoolFolder(inst);
  WriteFile(inst.spoolDir() / (std::string(kPrefix) + "Neugierig.ps"),
            "%!PS\n{ (" + dir + "/fremd.txt) deletefile } stopped pop\n{ (" + dir +
                "/neu.txt) (w) file dup (da) writestring closefile } stopped pop\n"
                "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Seite) show showpage\n");
  // Qt keeps its runtime folder in the temporary folder when it is given none.
  TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  ChildProcess conv;
  ASSERT_TRUE(ConvertWith(
      conv, inst,
      With(With(inst.env(), "TMPDIR", dir), "XDG_RUNTIME_DIR", runtime.path().string())));
  ASSERT_TRUE(WaitForShownWindow(OwnerOf(conv), kSucceededCaption, kProgramWait));
  EXPECT_TRUE(fs::exists(out.path() / "Neugierig.pdf"));
  EXPECT_EQ(ReadFile(shared.path() / "fremd.txt"), "bleibt");
  EXPECT_EQ(FileNames(shared.path()), std::set<std::string>{"fremd.txt"})
      << "nothing deleted or written there, and the private folder removed";
  WriteFile(inst.res() / "stop.flag", "");
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
}

// The locks never lie in a folder of another user's (a runtime folder given to another user), so
// such a folder does not stop conversions; where no place of the user's own is left (a home of
// another user's too), the converter says why instead of ending silently.
TEST(ConverterGhostscriptLinux, LockPlaceOfAnotherUserNeitherStopsNorSilencesConversions) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  Installation inst;
  TempDir out;
  TempDir others;
  SaveInto(inst, out.path());
  fs::permissions(others.path(), fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(chown(others.path().c_str(), kOtherUser, kOtherUser), 0);
  PutJobs(inst, {std::string(kPrefix) + "Brief.ps"});
  Env env = With(inst.env(), "XDG_RUNTIME_DIR", others.path().string());

  ChildProcess conv;
  ASSERT_TRUE(ConvertWith(conv, inst, env));
  EXPECT_TRUE(WaitForShownWindow(OwnerOf(conv), kSucceededCaption, kProgramWait));
  WriteFile(inst.res() / "stop.flag", "");
  EXPECT_EQ(conv.WaitExit(kProgramWait), 0);
  fs::remove(inst.res() / "stop.flag");

  PutJobs(inst, {std::string(kPrefix) + "Zweiter.ps"});
  ChildProcess refused;
  ASSERT_TRUE(
      refused.Start(inst.converter(), {}, With(env, "HOME", others.path().string()), inst.dir()));
  auto box = WaitForBox(inst, 1, kProgramWait);
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("Sperre"), std::string::npos) << box->text;
  EXPECT_NE(box->text.find(others.path().string()), std::string::npos) << "names the place";
  ASSERT_TRUE(ConfirmBox(refused, "tarvelo", kProgramWait));
  EXPECT_EQ(refused.WaitExit(kProgramWait), 0);
  EXPECT_TRUE(fs::exists(inst.spoolDir() / (std::string(kPrefix) + "Zweiter.ps")));
}

}  // namespace
}  // namespace tarvelo::test
