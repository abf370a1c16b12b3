#include <gtest/gtest.h>

// The Windows build links with -municode, whose start-up code calls wmain, not gtest's main.
int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
