#include "JobFile.h"

#include <string>

#include "RelativeFile.h"
#include "core/SpoolName.h"
#include "core/Text.h"

namespace tarvelo::printer {

namespace {

// The spooler runs many jobs in one process: each writer gets a count of its own, started at the
// clock so that a file left by an earlier spooler process is not met at once.
std::uint64_t NextWriter() {
  static LONG64 counter = static_cast<LONG64>(GetTickCount64());
  return static_cast<std::uint64_t>(InterlockedIncrement64(&counter));
}

std::uint64_t UtcSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns ticks
  return (ticks - kUnixEpoch) / 10000000ULL;
}

// The longest path the system's file functions take without long-path support.
constexpr std::size_t kMaxPathChars = 259;

// The title made safe for a name, then cut at a character boundary so that the job's whole path,
// also under its claimed ".tmp" name, stays within kMaxPathChars.
std::string FittedTitle(const std::u16string& folder, const std::u16string& title) {
  std::u16string safe = FromUtf8(spool::SafeTitle(ToUtf8(title)));
  const std::size_t fixed =
      folder.size() + 1 + spool::kPrefixLength + spool::kClaimedExtension.size();
  const std::size_t room = fixed < kMaxPathChars ? kMaxPathChars - fixed : 0;
  if (safe.size() > room) {
    std::size_t cut = room;
    // Never half of a surrogate pair.
    if (cut > 0 && safe[cut - 1] >= 0xD800 && safe[cut - 1] <= 0xDBFF) --cut;
    safe.resize(cut);
  }
  return ToUtf8(safe);
}

#ifdef TARVELO_MONITOR_TEST_HOOKS
// Tests make a write fail as on a full disk (TARVELO_MONITOR_FAULT=write).
bool WriteFaultForTests() {
  wchar_t value[16];
  const DWORD chars = GetEnvironmentVariableW(L"TARVELO_MONITOR_FAULT", value, 16);
  return chars > 0 && chars < 16 && std::wstring(value, chars) == L"write";
}
#else
constexpr bool WriteFaultForTests() {
  return false;
}
#endif

}  // namespace

JobFile::~JobFile() {
  if (file_) Discard();
}

bool JobFile::Create(win::UniqueHandle folder, const std::u16string& folderPath, DWORD jobId) {
  folderHandle_ = std::move(folder);
  folder_ = folderPath;
  return spool::TryFreeNames([&](unsigned) {
    const std::u16string name = FromUtf8(spool::HiddenJobName(jobId, NextWriter()));
    path_ = folder_ + u"\\" + name;
    // Shared for deletion only: the rename to its final name happens while it is open.
    const HANDLE file =
        OpenBelow(folderHandle_.Get(), win::Wide(name), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                  FILE_CREATE, FILE_NON_DIRECTORY_FILE, nullptr, FILE_ATTRIBUTE_HIDDEN);
    if (file != INVALID_HANDLE_VALUE) {
      file_.Reset(file);
      return spool::NameTry::Done;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? spool::NameTry::Taken
                                                                       : spool::NameTry::Failed;
  });
}

bool JobFile::Write(const BYTE* data, DWORD bytes, DWORD* written) {
  *written = 0;
  if (!file_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (WriteFaultForTests()) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  while (*written < bytes) {
    DWORD done = 0;
    if (!WriteFile(file_.Get(), data + *written, bytes - *written, &done, nullptr) || done == 0) {
      DWORD error = GetLastError();
      if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
      // Back to where this piece began, so that the spooler's retry of the same piece continues
      // the job without a gap or a doubled part.
      LARGE_INTEGER start{};
      start.QuadPart = static_cast<LONGLONG>(size_);
      if (!SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN) ||
          !SetEndOfFile(file_.Get())) {
        broken_ = true;
      }
      *written = 0;
      SetLastError(error);
      return false;
    }
    *written += done;
  }
  size_ += bytes;
  return true;
}

bool JobFile::Commit(const std::u16string& title, DWORD jobId) {
  if (!file_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!FlushFileBuffers(file_.Get())) {
    const DWORD error = GetLastError();
    Discard();
    SetLastError(error);
    return false;
  }
  const std::uint64_t now = UtcSeconds();
  const std::string safeTitle = FittedTitle(folder_, FromUtf8(spool::TitleForName(ToUtf8(title))));
  DWORD error = ERROR_FILE_EXISTS;
  std::u16string finalName;
  const bool named = spool::TryFreeNames([&](unsigned attempt) {
    const std::u16string name =
        FromUtf8(spool::JobFileName(spool::JobPrefix(now, jobId, attempt), safeTitle));
    // Never replaces a job that is there already; in the folder the file was made in.
    if (RenameBelow(file_.Get(), folderHandle_.Get(), win::Wide(name))) {
      path_ = folder_ + u"\\" + name;
      finalName = name;
      return spool::NameTry::Done;
    }
    error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? spool::NameTry::Taken
                                                                       : spool::NameTry::Failed;
  });
  if (!named) {
    Discard();
    SetLastError(error);
    return false;
  }
  // Hidden only while it was being written.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(file_.Get(), FileBasicInfo, &basic, sizeof(basic));
  file_.Reset();
  // The spool watch listens for last-write changes: one must follow the final name. The job is
  // complete under its name already, so a failure here loses nothing.
  const HANDLE reopened = OpenBelow(
      folderHandle_.Get(), win::Wide(finalName), FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  win::UniqueHandle named_file(reopened == INVALID_HANDLE_VALUE ? nullptr : reopened);
  if (named_file) {
    FILETIME stamp{};
    GetSystemTimeAsFileTime(&stamp);
    SetFileTime(named_file.Get(), nullptr, nullptr, &stamp);
  }
  return true;
}

void JobFile::Discard() {
  if (file_) {
    // By the handle: the folder may have been moved or its name taken by something else.
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &dispose, sizeof(dispose));
    file_.Reset();
  }
}

}  // namespace tarvelo::printer
