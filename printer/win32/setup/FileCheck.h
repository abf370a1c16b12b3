#pragma once
// The installation's files as the installer built them: each opened so that nobody can write or
// delete it while it is held (a file someone holds open for writing is refused), its SHA-256
// compared with the one the installer was built with. A mismatch throws SetupError.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvelo::printer::setup {

// "<file below the installation folder>=<SHA-256 in hex>", as the installer passes them.
using ExpectedFiles = std::vector<std::pair<std::wstring, std::wstring>>;
std::pair<std::wstring, std::wstring> ParseExpectedFile(const std::wstring& option);

class CheckedFile {
 public:
  // Throws SetupError when path is missing, a link, held open for writing or not as built.
  CheckedFile(const std::wstring& path, const std::wstring& sha256);
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Every expected file below installDir (ending in "\") checked at once and let go again.
void CheckInstalledFiles(const std::wstring& installDir, const ExpectedFiles& expected);

}  // namespace tarvelo::printer::setup
