/*
 * Joins folder names into the paths of the spool tree, in UTF-16 or UTF-8. Both TreeBelow
 * overloads go through the one Compose template, so the two encodings share the same layout.
 */
#include "core/SpoolPaths.h"

#include "core/Paths.h"

namespace tarvelo::spool {

namespace {

template <typename Char>
std::basic_string<Char> Below(const std::basic_string<Char>& parent,
                              std::basic_string_view<Char> name) {
  std::basic_string<Char> path = parent;
  // The separator is added whatever parent ends in: on Linux a base of "/var/" gives
  // "/var//tarvelo".
  path += static_cast<Char>(PathDelim);  // ASCII on both platforms
  path += name;
  return path;
}

template <typename Char>
BasicTreePaths<Char> Compose(std::basic_string_view<Char> base, std::basic_string_view<Char> ns,
                             std::basic_string_view<Char> user) {
  // Widening char by char is right only while kTreeName is ASCII.
  const std::basic_string<Char> treeName(kTreeName.begin(), kTreeName.end());
  BasicTreePaths<Char> tree;
  tree.top = Below(std::basic_string<Char>(base), std::basic_string_view<Char>(treeName));
  tree.nsLevel = Below(tree.top, ns);
  tree.userFolder = Below(tree.nsLevel, user);
  return tree;
}

}  // namespace

TreePaths TreeBelow(std::u16string_view base, std::u16string_view ns, std::u16string_view user) {
  return Compose(base, ns, user);
}

TreePathsUtf8 TreeBelow(std::string_view base, std::string_view ns, std::string_view user) {
  return Compose(base, ns, user);
}

}  // namespace tarvelo::spool
