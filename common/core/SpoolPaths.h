#pragma once
// The spool tree's paths, composed once for everyone who walks it: the programs (UTF-16), both
// printing components and their setup programs (the CUPS side in UTF-8). The tree is
// <base>/tarvelo/<namespace>/<user>: base the machine's common data folder, the top and namespace
// levels the installation's, the last a user's own folder with that user's jobs. The programs'
// settings lie in the same two levels below the user's data folder. An entry moved aside within
// a level is named by spool::MovedAsideName (core/SpoolName.h). Pure text: no file is touched.
#include <string>
#include <string_view>

namespace tarvelo::spool {

// The top level's name (ASCII).
inline constexpr std::string_view kTreeName = "tarvelo";

// Each level's path, the one above + the platform's separator (PathDelim) + the level's name;
// none ends in a separator. base, namespace and user are taken as they are: the namespace rule
// (IsUsableNamespace) is the caller's check.
template <typename Char>
struct BasicTreePaths {
  std::basic_string<Char> top;         // base/tarvelo
  std::basic_string<Char> nsLevel;     // base/tarvelo/<namespace>
  std::basic_string<Char> userFolder;  // base/tarvelo/<namespace>/<user>
};
using TreePaths = BasicTreePaths<char16_t>;
using TreePathsUtf8 = BasicTreePaths<char>;

TreePaths TreeBelow(std::u16string_view base, std::u16string_view ns,
                    std::u16string_view user = {});
TreePathsUtf8 TreeBelow(std::string_view base, std::string_view ns, std::string_view user = {});

}  // namespace tarvelo::spool
