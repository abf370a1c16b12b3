/*
 * Splits a dialog filter at its bars and joins neighbouring parts into pairs.
 */
#include "desktop/SaveDialog.h"

namespace tarvelo {

std::vector<std::pair<std::u16string, std::u16string>> ParseFilter(const std::u16string& filter) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = filter.find(u'|', start);
    parts.push_back(filter.substr(start, bar == std::u16string::npos ? bar : bar - start));
    if (bar == std::u16string::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  // "a|b|c" gives only (a, b). An empty filter is one empty part and so gives no pair.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

}  // namespace tarvelo
