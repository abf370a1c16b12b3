/*
 * Opens a file so that others can only read it, hashes it through that same handle and compares
 * the result with the expected hex digits. A CheckedFile keeps its handle until it is destroyed,
 * so a caller can start the program while the checked bytes are still held. CheckInstalledFiles
 * does the same for a list of files but lets each one go before the next.
 */
#include "FileCheck.h"

#include <bcrypt.h>

#include <vector>

#include "Steps.h"

namespace tarvelo::printer::setup {

namespace {

// The file's SHA-256 in lower-case hex, read through the handle from its start; empty on failure.
std::wstring Sha256(HANDLE file) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return {};
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::wstring hex;
  if (BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    std::vector<UCHAR> buffer(1 << 16);
    // Cleared when a read fails, so that the digest of a partly read file is not returned.
    bool read = true;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        read = false;
        break;
      }
      if (got == 0) break;
      BCryptHashData(hash, buffer.data(), got, 0);
    }
    UCHAR digest[32];
    if (read && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0))) {
      for (UCHAR byte : digest) {
        // High half first: byte 0xa7 adds "a", then "7". The 32 bytes give 64 digits.
        hex += L"0123456789abcdef"[byte >> 4];
        hex += L"0123456789abcdef"[byte & 15];
      }
    }
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return hex;
}

}  // namespace

std::pair<std::wstring, std::wstring> ParseExpectedFile(const std::wstring& option) {
  // The last "=" splits, because a file name may contain one and hex digits cannot: "a=b.ini=12ab"
  // gives "a=b.ini" and "12ab".
  const std::size_t at = option.rfind(L'=');
  if (at == std::wstring::npos || at == 0) return {};
  return {option.substr(0, at), option.substr(at + 1)};
}

CheckedFile::CheckedFile(const std::wstring& path, const std::wstring& sha256) {
  // Shared for reading only: while this handle is held nobody can open the file to write or
  // delete it, and one already open for that makes this open fail.
  file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw SetupError(L"\"" + path + L"\" kann nicht geprüft werden" +
                     (error == ERROR_SHARING_VIOLATION
                          ? std::wstring(L": ein anderes Programm hält die Datei offen.")
                          : L". " + ErrorText(error)));
  }
  // The handle was opened without following links, so these are a link's own attributes and it is
  // refused here. A folder or link is not hashed.
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain =
      GetFileInformationByHandle(file_, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!plain ||
      CompareStringOrdinal(Sha256(file_).c_str(), -1, sha256.c_str(), -1, TRUE) != CSTR_EQUAL) {
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    throw SetupError(L"\"" + path +
                     L"\" ist nicht die Datei dieser Installation; sie wird nicht "
                     L"ausgeführt.");
  }
}

CheckedFile::~CheckedFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void CheckInstalledFiles(const std::wstring& installDir, const ExpectedFiles& expected) {
  // The name is appended as it stands, so installDir must end in a separator.
  for (const auto& [name, sha256] : expected) CheckedFile checked(installDir + name, sha256);
}

}  // namespace tarvelo::printer::setup
