#pragma once
// The error type that handlers may raise; the application's general error handler shows its text.
#include <exception>
#include <string>

namespace tarvelo {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

// Replaces the first "%s" of a format text, as the platform's error formats are written.
std::u16string FormatS(std::u16string_view format, std::u16string_view value);

}  // namespace tarvelo
