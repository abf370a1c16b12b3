#pragma once
// Command lines of the programs we start, as text: elements, quoting, and the Windows form.
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// One element of a command line: Prefix followed by Value. On Windows a Quoted element is
// written as Prefix "Value" (e.g. -sOutputFile="C:\a b.pdf"), any other element bare unless it is
// empty or holds blanks or quotes; either way the C runtime of the started program gets back
// exactly Prefix + Value. On Linux every element is one argument, Prefix + Value, whatever
// characters it holds.
struct TCommandArg {
  std::u16string Value;
  bool Quoted = false;
  std::u16string Prefix;
};
// Element 0 is the program.
using TCommandLine = std::vector<TCommandArg>;

// The Windows command-line text: elements joined by one blank, quoted by the C runtime's rules
// (backslashes before a quote, also before the closing one, doubled; inner quotes escaped).
std::u16string JoinCommandLine(const TCommandLine& cmd);

inline constexpr uint16_t SW_HIDE_MODE = 0;

}  // namespace tarvelo
