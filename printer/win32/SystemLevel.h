#pragma once
// What makes a spool level the system's, for the setup program that makes the levels and the port
// monitor that writes below them: owned by the administrators, SYSTEM or the account that checks
// (the installing administrator; SYSTEM in the spooler; under Wine the one user), and no entry of
// its DACL that applies to the folder itself lets anyone else do more than traverse and list.
#include <windows.h>
// aclapi.h needs the types of windows.h.
#include <aclapi.h>

namespace tarvelo::printer {

// Users may traverse and list a level, and read its attributes and permissions: nothing that adds,
// removes or changes (above all not its DACL or owner, which would give the level away).
inline constexpr ACCESS_MASK kLevelUsersMay = 0x1200a9;

inline bool IsTrustedAccount(PSID sid) {
  if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid)) {
    return true;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  DWORD size = 0;
  const bool own = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
                   EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid);
  CloseHandle(token);
  return own;
}

// level: an open handle with READ_CONTROL.
inline bool IsSystemsLevel(HANDLE level) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(level, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // No DACL at all lets everyone do everything.
  bool systems = owner != nullptr && IsTrustedAccount(owner) && dacl != nullptr;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  for (DWORD i = 0; systems && i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) {
      systems = false;
      break;
    }
    if ((ace->AceFlags & INHERIT_ONLY_ACE) != 0 || ace->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      systems = false;  // kinds the system grants by conditions we do not judge here
      break;
    }
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (IsTrustedAccount(&allowed->SidStart)) continue;
    ACCESS_MASK mask = allowed->Mask;
    MapGenericMask(&mask, &mapping);
    if ((mask & ~kLevelUsersMay) != 0) systems = false;
  }
  LocalFree(descriptor);
  return systems;
}

}  // namespace tarvelo::printer
