#include "core/CommandLine.h"

#include <string_view>

namespace tarvelo {

namespace {

// Text between double quotes as the C runtime splits command lines: backslashes count literally
// unless a quote follows them, so before an inner quote and before the closing quote they are
// doubled (and the inner quote escaped); otherwise a value ending in "\" would swallow the quote
// and merge with the next argument.
void AppendQuoted(std::u16string& line, std::u16string_view text) {
  line += u'"';
  size_t slashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    line.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, u'\\');
  line += u'"';
}

bool NeedsQuotes(std::u16string_view text) {
  return text.empty() || text.find_first_of(u" \t\n\v\"") != std::u16string_view::npos;
}

}  // namespace

std::u16string JoinCommandLine(const TCommandLine& cmd) {
  std::u16string line;
  for (size_t i = 0; i < cmd.size(); ++i) {
    const TCommandArg& arg = cmd[i];
    if (i > 0) line += u' ';
    if (arg.Quoted) {
      line += arg.Prefix;
      AppendQuoted(line, arg.Value);
      continue;
    }
    const std::u16string whole = arg.Prefix + arg.Value;
    if (NeedsQuotes(whole)) {
      AppendQuoted(line, whole);
    } else {
      line += whole;
    }
  }
  return line;
}

}  // namespace tarvelo
