/*
 * Checks that without a backslash the drive's colon ends the folder part and stays in it.
 */
#include <gtest/gtest.h>

#include "core/Paths.h"

namespace tarvelo {
namespace {

TEST(PathsWin, DriveColonEndsAFolderPart) {
  EXPECT_EQ(ExtractFilePath(u"C:job.ps"), u"C:");
  EXPECT_EQ(ExtractFileName(u"C:job.ps"), u"job.ps");
  EXPECT_EQ(ExtractFilePath(u"C:\\job.ps"), u"C:\\");
}

}  // namespace
}  // namespace tarvelo
