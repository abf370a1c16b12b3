/*
 * Picks a console program by walking the version subkeys in both registry views and keeping the
 * best candidate so far. Each subkey name is parsed into numbers first, so a name that is no
 * version, or one not above the current best, costs no further lookup. Only then is its DLL path
 * read and the folder beside it probed for an executable. Failures along the way yield empty
 * strings, which the loop treats as a candidate to pass over.
 */
#include "InstalledGhostscript.h"

#include <windows.h>

#include <cwctype>
#include <optional>
#include <vector>

namespace tarvelo::gsforward {

namespace {

using Version = std::vector<unsigned long>;

// "9.56.1" -> {9, 56, 1}; nothing for a key that is not a version.
std::optional<Version> ParseVersion(const std::wstring& text) {
  Version parts;
  size_t at = 0;
  while (at < text.size()) {
    if (!std::iswdigit(text[at])) return std::nullopt;
    unsigned long part = 0;
    for (; at < text.size() && std::iswdigit(text[at]); ++at) {
      part = part * 10 + static_cast<unsigned long>(text[at] - L'0');
    }
    parts.push_back(part);
    // Steps past the dot, so the next round must begin with a digit: "9..1" is refused, while "9."
    // ends the loop and gives {9}.
    if (at < text.size() && text[at++] != L'.') return std::nullopt;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

class Key {
 public:
  Key(HKEY parent, const wchar_t* path, REGSAM view) {
    if (RegOpenKeyExW(parent, path, 0, KEY_READ | view, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// REG_SZ, or REG_EXPAND_SZ expanded (RegGetValueW does that for RRF_RT_REG_SZ).
std::wstring StringValue(HKEY key, const wchar_t* sub, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(key, sub, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // One character more than reported leaves room for a terminator; a value that outgrows the
  // buffer between the two calls fails the second and counts as absent.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(key, sub, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The console program beside the DLL, the 64-bit one first.
std::wstring ConsoleBeside(const std::wstring& dll) {
  const size_t cut = dll.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  for (const wchar_t* name : {L"gswin64c.exe", L"gswin32c.exe"}) {
    std::wstring program = dll.substr(0, cut + 1) + name;
    if (IsFile(program)) return program;
  }
  return {};
}

}  // namespace

std::wstring NewestGhostscriptConsole() {
  std::wstring best;
  Version bestVersion;
  // The 64-bit view first: of two equal versions the 64-bit one stays.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    const Key root(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GPL Ghostscript", view);
    if (!root.Get()) continue;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      // The call overwrites length with the name's length, so the full capacity must be set again
      // before each key.
      DWORD length = static_cast<DWORD>(std::size(name));
      const LONG rc =
          RegEnumKeyExW(root.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      const auto version = ParseVersion(name);
      // Vectors compare element by element and a shorter prefix is smaller: {10, 0} beats {9, 56,
      // 1}, and {9, 56} is below {9, 56, 0}.
      if (!version || (!best.empty() && *version <= bestVersion)) continue;
      std::wstring program = ConsoleBeside(StringValue(root.Get(), name, L"GS_DLL"));
      // The best version changes only once a program is found, so a newer key without one does not
      // hide an older usable installation.
      if (program.empty()) continue;
      best = std::move(program);
      bestVersion = *version;
    }
  }
  return best;
}

}  // namespace tarvelo::gsforward
