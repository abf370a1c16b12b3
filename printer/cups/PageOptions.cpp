/*
 * Walks a job's option text once, turning each entry into a lower-case name and value, and tests
 * each pair against a fixed table of neutral values. One entry that is not neutral settles the
 * answer, and names outside the table count for nothing. For a PDF, the filter's main hands the
 * job to pdftopdf on a yes and copies it through unchanged on a no.
 */
#include "PageOptions.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace tarvelo::printer {

namespace {

struct Option {
  std::string name;
  std::string value;  // "true" for a bare name, "false" for "no" + name
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One value: quoted ('...', "..."), braced ({...}) or up to the next blank; a backslash escapes.
std::string ReadValue(std::string_view text, std::size_t& at) {
  std::string value;
  char quote = 0;
  int braces = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    // A backslash that ends the text has nothing to escape and is kept as an ordinary character.
    if (c == '\\' && at + 1 < text.size()) {
      value += text[++at];
    } else if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        value += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '{') {
      // Braces nest and stay in the value, while quotes are dropped: {a b} reads as "{a b}", 'a b'
      // as "a b".
      ++braces;
      value += c;
    } else if (c == '}' && braces > 0) {
      --braces;
      value += c;
    } else if (IsBlank(c) && braces == 0) {
      break;
    } else {
      value += c;
    }
  }
  return value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return text;
}

template <typename Each>
void ForEachOption(std::string_view text, Each each) {
  for (std::size_t at = 0; at < text.size();) {
    if (IsBlank(text[at])) {
      ++at;
      continue;
    }
    // With no delimiter left, find_first_of gives npos, which min turns into the end of the text.
    const std::size_t nameEnd = std::min(text.find_first_of("= \t\r\n", at), text.size());
    Option option{Lower(std::string(text.substr(at, nameEnd - at))), "true"};
    at = nameEnd;
    if (at < text.size() && text[at] == '=') {
      ++at;
      option.value = Lower(ReadValue(text, at));
    } else if (option.name.starts_with("no")) {
      option = {option.name.substr(2), "false"};
    }
    each(option);
  }
}

bool OneOf(const std::string& value, std::initializer_list<std::string_view> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool IsFalse(const std::string& value) {
  return OneOf(value, {"false", "no", "off", "0"});
}

// A bare "landscape" arrives as "true" and asks for work; "landscape=off" does not.
bool AsksForWork(const Option& o) {
  const std::string& n = o.name;
  const std::string& v = o.value;
  if (n == "number-up") return v != "1";
  if (n == "page-ranges") return !v.empty();
  if (n == "page-set") return v != "all";
  if (n == "fit-to-page" || n == "fitplot" || n == "mirror" || n == "landscape") return !IsFalse(v);
  if (n == "print-scaling") return !OneOf(v, {"auto", "none"});
  if (n == "scaling" || n == "natural-scaling") return v != "100";
  // Portrait (3) is how every page comes anyway.
  if (n == "orientation-requested") return OneOf(v, {"4", "5", "6"});
  if (n == "outputorder" || n == "output-order") return v == "reverse";
  if (n == "page-border") return v != "none";
  if (n == "booklet") return !IsFalse(v);
  return false;
}

}  // namespace

bool AsksForPageWork(std::string_view options, std::string_view copies) {
  // Compared as text, so anything but an empty count or exactly "1" asks for work.
  if (!copies.empty() && copies != "1") return true;
  bool asks = false;
  // A later neutral entry does not undo an earlier one: "number-up=2 number-up=1" still gives
  // true.
  ForEachOption(options, [&](const Option& option) { asks = asks || AsksForWork(option); });
  return asks;
}

}  // namespace tarvelo::printer
