#include "FileSearch.h"

#include "core/Paths.h"
#include "core/Text.h"
#include "system/DirEnum.h"
#include "system/LowerCase.h"

namespace tarvelo {

namespace {

struct Walk {
  TStringList& list;
  const std::u16string& mask;  // lowercased
  bool descend;
  bool folders;
  bool everyFolder;

  void Folder(const std::u16string& dir) {
    // A folder that cannot be read holds nothing for the search.
    static_cast<void>(EnumerateFolder(dir, [&](const std::u16string& name, bool isFolder) {
      if (name == u"." || name == u"..") return;
      if (isFolder) {
        if (folders && (everyFolder || WildcardMatch(LowerCase(name), mask))) {
          list.push_back({dir + name, 1});
        }
        // Contents come right after their folder's own entry.
        if (descend) Folder(dir + name + PathDelim);
      } else if (WildcardMatch(LowerCase(name), mask)) {
        list.push_back({dir + name, 0});
      }
    }));
  }
};

}  // namespace

void FindFiles(TStringList& list, const std::u16string& folder, const std::u16string& mask,
               bool descend, bool folders, bool everyFolder) {
  const std::u16string lowerMask = LowerCase(mask);
  Walk walk{list, lowerMask, descend, folders, everyFolder};
  walk.Folder(IncludeTrailingPathDelimiter(folder));
}

// One forward scan. s is the mask position after the latest "*", r the name position after the
// latest character that the literal following a "*" matched; a mismatch after a "*" resumes the
// search for that literal from r. A "?" right after "*" is not retried at later positions, so such
// masks may reject names that plain matching accepts; they never accept more.
bool WildcardMatch(std::u16string_view name, std::u16string_view mask) {
  size_t n = 0, m = 0, s = 0, r = 0;
  bool starMet = false;
  for (;;) {
    // Main phase.
    if (m == mask.size()) {
      if (n == name.size()) return true;
      if (!starMet) return false;
      n = r;
      m = s;
    } else if (mask[m] == u'*') {
      ++m;
      s = m;
      starMet = true;
    } else if (mask[m] == u'?') {
      if (n == name.size()) return false;
      ++n;
      ++m;
      continue;
    } else {
      if (n == name.size()) return false;
      if (name[n] == mask[m]) {
        ++n;
        ++m;
        continue;
      }
      if (!starMet) return false;
      n = r;
      m = s;
    }
    // Star phase: runs until a literal after the star has been found in the name.
    for (;;) {
      if (m == mask.size()) return true;
      if (mask[m] == u'*') {
        ++m;
        s = m;
        continue;
      }
      if (mask[m] == u'?') {
        if (n == name.size()) return false;
        ++n;
        ++m;
        continue;
      }
      while (n < name.size() && name[n] != mask[m]) ++n;
      if (n == name.size()) return false;
      ++n;
      r = n;
      ++m;
      break;
    }
  }
}

}  // namespace tarvelo
