#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WatcherHarness.h"

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

// A spool folder of the user's name that belongs to someone else is not the user's: the watcher
// must not watch it (nor start converters for what another user drops there).
TEST(WatcherSpoolFolderLinux, FolderOwnedByAnotherUserIsReported) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  Installation inst;
  const fs::path spool = inst.spoolDir().parent_path();
  fs::create_directories(spool);
  ASSERT_EQ(chmod(spool.c_str(), 0700), 0);
  ASSERT_EQ(chown(spool.c_str(), 65534, 65534), 0);

  ExpectReportAndEnd(inst, kSpoolFolderError);
}

}  // namespace
}  // namespace tarvelo::test
