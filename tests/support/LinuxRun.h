#pragma once
// Windows build under Wine: running a Linux program and waiting for it. Wine starts a Linux program
// from CreateProcessW, but the handle it returns signals at once with exit code 0, so the Linux
// side (linux-run.sh) writes the exit code to a result file last and the caller polls for that.
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::test {

// argv: the program (a Linux path) and its arguments, UTF-8, each handed over as it is. Returns
// the exit code (-1 when the Linux side could not be started) and, when output is given, what the
// program wrote to its standard output.
int RunLinux(const std::vector<std::string>& argv, std::string* output);

// The Linux path of a Windows path (Wine's own mapping), "" when Wine has none.
std::string UnixFileName(const std::wstring& path);

}  // namespace tarvelo::test
