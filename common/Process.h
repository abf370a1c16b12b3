#pragma once
// Starting other programs: hidden and awaited (the converter's Ghostscript run), or detached
// (the watcher's start of the converter). Backends: Process_win.cpp, Process_linux.cpp.
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// One element of a command line: Prefix followed by Value. On Windows a Quoted element is
// written as Prefix "Value" (e.g. -sOutputFile="C:\a b.pdf"); on Linux every element is one
// argument, Prefix + Value, whatever characters it holds.
struct TCommandArg {
  std::u16string Value;
  bool Quoted = false;
  std::u16string Prefix;
};
// Element 0 is the program.
using TCommandLine = std::vector<TCommandArg>;

// The Windows command-line text: elements joined by one blank.
std::u16string JoinCommandLine(const TCommandLine& cmd);

inline constexpr uint16_t SW_HIDE_MODE = 0;

// Starts the program hidden and waits for it while the application keeps handling its messages
// (poll, then handle pending messages and sleep 50 ms). Returns the exit code, or -1 when the
// program could not be started. A child that did not exit normally never yields 0.
int32_t RunAndWait(const TCommandLine& cmd, uint16_t showMode);

// Starts a program with no arguments in the given working folder, not awaited, result not
// reported (the watcher's start of the converter). No zombie is left behind.
void StartProgram(const std::u16string& program, const std::u16string& workDir);

}  // namespace tarvelo
