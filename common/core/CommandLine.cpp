#include "core/CommandLine.h"

namespace tarvelo {

std::u16string JoinCommandLine(const TCommandLine& cmd) {
  std::u16string line;
  for (size_t i = 0; i < cmd.size(); ++i) {
    const TCommandArg& arg = cmd[i];
    if (i > 0) line += u' ';
    line += arg.Prefix;
    if (arg.Quoted) {
      line += u'"';
      line += arg.Value;
      line += u'"';
    } else {
      line += arg.Value;
    }
  }
  return line;
}

}  // namespace tarvelo
