#pragma once
// Stands in for gswin32c.exe where a test checks what Ghostscript receives: writes its arguments
// to "arguments" beside itself (UTF-8, each ended by a NUL), its temporary folders to
// "environment" (a line "<name>=<value> <1 when that is a folder now, else 0>" for TMPDIR, TEMP and
// TMP) and ends with the code that "exit-code" beside itself holds (0 when there is none).
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::test {

int RecordArguments(const std::filesystem::path& self, const std::vector<std::string>& args);

}  // namespace tarvelo::test
