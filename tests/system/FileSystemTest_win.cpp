// The user's spool folder under Wine, read back through the folder's DACL. Wine keeps a DACL only
// as the folder's Unix mode (0750 for ours) and reads it back from there: neither the protection
// flag ("nothing inherited") nor the entries for SYSTEM and the administrators survive, so these
// tests can show only that nobody but the user gets in and that the user has full control.
#include <windows.h>
// aclapi.h and sddl.h need the types of windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <system_error>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "system/FileSystem.h"

namespace tarvelo {
namespace {

struct Grant {
  std::wstring sid;
  ACCESS_MASK mask;
};

// The access-allowed entries of the folder's DACL.
std::vector<Grant> AllowedEntries(const std::u16string& folder) {
  const std::wstring path(folder.begin(), folder.end());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::vector<Grant> grants;
  EXPECT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &sd),
            ERROR_SUCCESS);
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(&allowed->SidStart, &text);
    grants.push_back({text ? text : L"", allowed->Mask});
    LocalFree(text);
  }
  LocalFree(sd);
  return grants;
}

std::wstring OwnSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  char buffer[256];
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::wstring sid = text ? text : L"";
  LocalFree(text);
  return sid;
}

constexpr wchar_t kEveryone[] = L"S-1-1-0";
constexpr wchar_t kUsers[] = L"S-1-5-32-545";

bool Allows(const std::vector<Grant>& grants, const std::wstring& sid) {
  for (const auto& g : grants)
    if (g.sid == sid && g.mask != 0) return true;
  return false;
}

TEST(SpoolDirectoryWin, UsersOwnFolderLetsInOnlyTheUserAndNeedsTheLevelsAbove) {
  test::TempDir root;
  const std::u16string shared = root.dir() + u"tarvelo\\mein ns";
  // The levels are the installation's: without them nothing is made.
  EXPECT_NE(ForceSpoolDirectory(shared + u"\\user1\\"), std::error_code());
  EXPECT_FALSE(DirectoryExists(root.dir() + u"tarvelo"));
  EXPECT_FALSE(MayMakeSpoolFolder(shared + u"\\user1\\"));
  ASSERT_EQ(ForceDirectories(shared), std::error_code());
  EXPECT_TRUE(MayMakeSpoolFolder(shared + u"\\user1\\"));
  ASSERT_EQ(ForceSpoolDirectory(shared + u"\\user1\\"), std::error_code());

  const auto own = AllowedEntries(shared + u"\\user1");
  EXPECT_FALSE(Allows(own, kEveryone));
  EXPECT_FALSE(Allows(own, kUsers));
  bool fullControl = false;
  for (const auto& g : own)
    if (g.sid == OwnSid() && (g.mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) fullControl = true;
  EXPECT_TRUE(fullControl);

  // The shared level inherits: others may look in (what the user's folder must not allow, and what
  // shows that the reading above can see it).
  EXPECT_TRUE(Allows(AllowedEntries(shared), kEveryone));
  EXPECT_EQ(ForceSpoolDirectory(shared + u"\\user1\\"),
            std::error_code());  // a second start finds it
}

TEST(SpoolDirectoryWin, AnExistingFolderKeepsItsAcl) {
  test::TempDir root;
  const std::u16string folder = root.dir() + u"user1";
  ASSERT_TRUE(CreateDirectoryW(std::wstring(folder.begin(), folder.end()).c_str(), nullptr));
  ASSERT_TRUE(Allows(AllowedEntries(folder), kEveryone));
  EXPECT_EQ(ForceSpoolDirectory(folder + u"\\"), std::error_code());
  EXPECT_TRUE(Allows(AllowedEntries(folder), kEveryone));
}

}  // namespace
}  // namespace tarvelo
