#include <gtest/gtest.h>

// -municode makes the C runtime start at wmain, which GoogleTest's own main does not provide.
int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
