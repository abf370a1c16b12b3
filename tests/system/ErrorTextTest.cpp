// The one text of a system error: the system's own words for the code, fit to be followed by
// more text (no line break or period at the end), never empty.
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/Text.h"
#include "system/ErrorText.h"

namespace tarvelo {
namespace {

std::error_code NotFound() {
#ifdef _WIN32
  return {ERROR_FILE_NOT_FOUND, std::system_category()};
#else
  return {ENOENT, std::system_category()};
#endif
}

TEST(ErrorText, IsTheSystemsTextWithoutItsLineEnd) {
  for (const std::error_code& error : {NotFound(), std::error_code(5, std::system_category()),
                                       std::make_error_code(std::errc::permission_denied)}) {
    SCOPED_TRACE(error.value());
    const std::u16string text = ErrorText(error);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), u'\n');
    EXPECT_NE(text.back(), u'\r');
    EXPECT_NE(text.back(), u'.');
    EXPECT_NE(text.find_first_not_of(u"0123456789 "), std::u16string::npos) << ToUtf8(text);
  }
  EXPECT_NE(ErrorText(NotFound()), ErrorText(std::error_code(5, std::system_category())));
}

TEST(ErrorText, ACodeWithoutTextStillSaysWhichOneItIs) {
  const std::u16string text = ErrorText(std::error_code(0x2FFFFFFF, std::system_category()));
  EXPECT_NE(text.find(u"805306367"), std::u16string::npos) << ToUtf8(text);
}

TEST(ErrorText, LastSystemErrorIsTheFailedCallsCode) {
#ifdef _WIN32
  EXPECT_EQ(GetFileAttributesW(L"C:\\no\\such\\folder\\here"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(LastSystemError().value(), ERROR_PATH_NOT_FOUND);
#else
  errno = ENOENT;
  EXPECT_EQ(LastSystemError(), NotFound());
#endif
}

}  // namespace
}  // namespace tarvelo
