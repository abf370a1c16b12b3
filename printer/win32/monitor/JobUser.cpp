/*
 * Finds the account behind a print job, as a SID with its log-on name, and lets a thread put its
 * impersonation aside for a while. The lookups start from different evidence: the calling thread's
 * token, a name from the spooler's job entry, or the process token. StartJob tries them in that
 * order and stops at the first that answers. Each gives nothing rather than half a user, so a
 * returned JobUser has both a SID and a non-empty name.
 */
#include "JobUser.h"

#include <winspool.h>

// winsplp.h needs the types of winspool.h.
#include <winsplp.h>

namespace tarvelo::printer {

namespace {

std::optional<std::vector<BYTE>> TokenUserSid(HANDLE token) {
  DWORD size = 0;
  // With no buffer this call only reports the size needed; a size still 0 means the token could
  // not be queried.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  // The SID found lies inside buffer, which ends with this function, so its bytes are copied out.
  std::vector<BYTE> copy(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return std::nullopt;
  return copy;
}

std::optional<std::wstring> AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameChars = 256;
  DWORD domainChars = 256;
  SID_NAME_USE use{};
  if (!LookupAccountSidW(nullptr, sid, name, &nameChars, domain, &domainChars, &use)) {
    return std::nullopt;
  }
  // On success the count excludes the terminator: "anna" gives 4.
  return std::wstring(name, nameChars);
}

}  // namespace

std::optional<JobEntry> ReadJobEntry(const wchar_t* printerName, DWORD jobId) {
  if (printerName == nullptr || *printerName == L'\0' || jobId == 0) return std::nullopt;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) return std::nullopt;
  std::optional<JobEntry> entry;
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<BYTE> buffer(needed);
    if (GetJobW(printer, jobId, 1, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
      // The strings point into buffer, so they are copied into the entry before it goes.
      entry = JobEntry{info->pDocument ? info->pDocument : L"",
                       info->pUserName ? info->pUserName : L""};
    }
  }
  ClosePrinter(printer);
  return entry;
}

std::optional<JobUser> ThreadUser() {
  HANDLE token = nullptr;
  // TRUE opens the token with the process's rights instead of the impersonated user's. A thread
  // that impersonates nobody has no token, and the call fails.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return std::nullopt;
  std::optional<std::vector<BYTE>> sid = TokenUserSid(token);
  CloseHandle(token);
  if (!sid) return std::nullopt;
  std::optional<std::wstring> name = AccountName(sid->data());
  if (!name || name->empty()) return std::nullopt;
  return JobUser{std::move(*sid), std::move(*name)};
}

std::optional<JobUser> UserNamed(const std::wstring& name) {
  if (name.empty()) return std::nullopt;
  DWORD sidBytes = 0;
  DWORD domainChars = 0;
  SID_NAME_USE use{};
  LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidBytes, nullptr, &domainChars, &use);
  if (sidBytes == 0) return std::nullopt;
  std::vector<BYTE> sid(sidBytes);
  std::wstring domain(domainChars + 1, L'\0');
  // The domain is not used, but the call needs room for it. Groups and other non-user accounts are
  // turned away by the SidTypeUser test.
  if (!LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sidBytes, domain.data(), &domainChars,
                          &use) ||
      use != SidTypeUser) {
    return std::nullopt;
  }
  // The account's own spelling, as its programs see it.
  std::optional<std::wstring> own = AccountName(sid.data());
  if (!own || own->empty()) return std::nullopt;
  return JobUser{std::move(sid), std::move(*own)};
}

std::optional<JobUser> ProcessUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  std::optional<std::vector<BYTE>> sid = TokenUserSid(token);
  CloseHandle(token);
  if (!sid) return std::nullopt;
  for (WELL_KNOWN_SID_TYPE service :
       {WinLocalSystemSid, WinLocalServiceSid, WinNetworkServiceSid}) {
    if (IsWellKnownSid(sid->data(), service)) return std::nullopt;
  }
  // The name the user's own programs get for their spool folder.
  wchar_t name[256];
  DWORD chars = 256;
  // Here the count includes the terminator, unlike in AccountName: "anna" gives 5 and 4 characters
  // are kept, while 1 would be an empty name.
  if (!GetUserNameW(name, &chars) || chars <= 1) return std::nullopt;
  return JobUser{std::move(*sid), std::wstring(name, chars - 1)};
}

// The spooler's own pair: it knows the token it impersonates with and takes it back.
OwnRights::OwnRights() : token_(RevertToPrinterSelf()) {}

OwnRights::~OwnRights() {
  // A null token means the constructor took no impersonation away, so there is none to restore.
  if (token_ != nullptr) ImpersonatePrinterClient(token_);
}

}  // namespace tarvelo::printer
