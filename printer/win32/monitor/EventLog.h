#pragma once
// Entries of the monitor in the Windows event log (source "tarvelo", registered by the setup
// program): the monitor shows nothing, so a refused job is explained there.
#include <string>

namespace tarvelo::printer {

void LogRefusal(const std::wstring& text);
// A fault the job waits out (disk full, a folder in use); logged as a warning.
void LogPassingFault(const std::wstring& text);

}  // namespace tarvelo::printer
