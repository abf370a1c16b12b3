/*
 * Checks the named mutex within a single process: a held name is refused even to its holder,
 * several names can be held at once, and ReleaseNamedMutex frees them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "LockFolder.h"
#include "TarveloHelperMutex.h"
#include "core/Text.h"

namespace tarvelo::test {
namespace {

// The clock's count keeps the name apart from those of earlier runs.
std::u16string UniqueName() {
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return u"tarvelo-test-" + IntToStr(now) + u"_mutex";
}

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override { UseLockFolder(dir_); }
  // What is held belongs to the process, not to the fixture, and would reach into the next test.
  // dir_ is destroyed only after this, so the lock goes before its folder.
  void TearDown() override { ReleaseNamedMutex(); }
  TempDir dir_;
};

TEST_F(NamedMutexTest, HeldNameBlocksASecondUntilReleased) {
  std::u16string name = UniqueName();
  EXPECT_EQ(CreateNamedMutex(name), TMutexResult::Created);
  EXPECT_EQ(CreateNamedMutex(name), TMutexResult::AlreadyExists);
  EXPECT_EQ(CreateNamedMutex(name), TMutexResult::AlreadyExists);

  ReleaseNamedMutex();
  EXPECT_EQ(CreateNamedMutex(name), TMutexResult::Created);
}

TEST_F(NamedMutexTest, DifferentNamesDoNotBlockEachOther) {
  std::u16string name = UniqueName();
  EXPECT_EQ(CreateNamedMutex(name), TMutexResult::Created);
  EXPECT_EQ(CreateNamedMutex(name + u"2"), TMutexResult::Created);
  EXPECT_EQ(CreateNamedMutex(u"Ä " + name), TMutexResult::Created);
}

}  // namespace
}  // namespace tarvelo::test
