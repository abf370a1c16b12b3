#pragma once
// Entries opened, made and renamed relative to an open folder's handle (the native calls'
// RootDirectory), shared by the setup program and the port monitor: a folder checked once is the
// folder written, whatever is put in place of its path meanwhile. Needs ntdll.
#include <windows.h>
// winternl.h needs the types of windows.h.
#include <winternl.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/SpoolName.h"
#include "core/Text.h"
#include "core/Win32Support_p.h"

namespace tarvelo::printer {

// Opens (FILE_OPEN) or makes (FILE_CREATE, with security, else inherited) the entry name below
// folder, never through a reparse point. INVALID_HANDLE_VALUE with the system error set on failure.
inline HANDLE OpenBelow(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                        ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR security = nullptr,
                        ULONG attributes = FILE_ATTRIBUTE_NORMAL) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, security);
  IO_STATUS_BLOCK status{};
  HANDLE entry = nullptr;
  const NTSTATUS result = NtCreateFile(
      &entry, access | SYNCHRONIZE, &object, &status, nullptr, attributes, share, disposition,
      options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (result < 0) {
    SetLastError(RtlNtStatusToDosError(result));
    return INVALID_HANDLE_VALUE;
  }
  return entry;
}

// Renames the open entry (opened with DELETE) to name in folder, never replacing what is there.
// By the native call: the system's Win32 wrapper would take a relative name as a path.
inline bool RenameBelow(HANDLE entry, HANDLE folder, const std::wstring& name) {
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  name.copy(rename->FileName, name.size());
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = NtSetInformationFile(
      entry, &status, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  if (result < 0) {
    SetLastError(RtlNtStatusToDosError(result));
    return false;
  }
  return true;
}

// Renames the open entry name (opened with DELETE) beside it in folder, to its moved-aside name
// (spool::MovedAsideName), trying further names while one is taken. False with the system error
// set when no rename was done.
inline bool MoveAsideBelow(HANDLE entry, HANDLE folder, const std::wstring& name) {
  const std::string utf8 = ToUtf8(win::FromWide(name.c_str()));
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  return spool::TryFreeNames([&](unsigned attempt) {
    const std::wstring target = win::Wide(FromUtf8(spool::MovedAsideName(utf8, now, attempt)));
    if (RenameBelow(entry, folder, target)) return spool::NameTry::Done;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? spool::NameTry::Taken
                                                                       : spool::NameTry::Failed;
  });
}

}  // namespace tarvelo::printer
