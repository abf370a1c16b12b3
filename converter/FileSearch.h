#pragma once
// Listing the entries of a folder whose names match a wildcard mask.
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

struct TListEntry {
  std::u16string Text;  // full path as walked, the name in its own case
  int Tag = 0;          // 0 file, 1 folder
};
using TStringList = std::vector<TListEntry>;

// Appends matching entries of folder (with or without trailing separator) to list.
void FindFiles(TStringList& list, const std::u16string& folder, const std::u16string& mask,
               bool descend, bool folders, bool everyFolder);

// Anchored match of the whole name against the whole mask ("*" any run, "?" one code unit).
// One forward scan, no recursion, no allocation.
bool WildcardMatch(std::u16string_view name, std::u16string_view mask);

}  // namespace tarvelo
