#pragma once
// Internal to the Win32 backend files (*_win.cpp): UTF-16 text at the API edge and handles
// that close themselves. Never included by portable code.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace tarvelo::win {

// wchar_t is 16 bits on Windows, so the conversion is a plain copy.
inline std::wstring Wide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(const wchar_t* text) {
  std::wstring_view w(text ? text : L"");
  return std::u16string(w.begin(), w.end());
}

// Owns one kernel handle; Close is the function that releases it (CloseHandle for most,
// FindClose or FindCloseChangeNotification for others). Empty is both nullptr and
// INVALID_HANDLE_VALUE, since the APIs use either.
template <BOOL(WINAPI* Close)(HANDLE)>
class TUniqueHandle {
 public:
  TUniqueHandle() = default;
  explicit TUniqueHandle(HANDLE h) : h_(h) {}
  ~TUniqueHandle() { Reset(); }
  TUniqueHandle(TUniqueHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.h_, nullptr));
    return *this;
  }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;

  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE h = nullptr) {
    if (*this) Close(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

using UniqueHandle = TUniqueHandle<CloseHandle>;

}  // namespace tarvelo::win
