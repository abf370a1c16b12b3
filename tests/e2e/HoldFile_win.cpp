// Holds a file open as a user would to keep it from being replaced: read access, sharing only
// reading, until a file named "release" appears in the signal folder (at most a minute).
//   holdfile.exe <file> <signal folder>
// Once the file is held, "held" is created there. Exit code 0, or 1 when the file cannot be
// opened.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring file = argv[1];
  const std::wstring signal = std::wstring(argv[2]) + L"\\";
  HANDLE held =
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(CreateFileW((signal + L"held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                          nullptr));
  for (int i = 0; i < 600; ++i) {
    if (GetFileAttributesW((signal + L"release").c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  CloseHandle(held);
  return 0;
}
