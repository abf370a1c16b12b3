#pragma once
// File names of the programs that the system starts, as they lie in the installation directory.
#include <string>

namespace tarvelo {

// "tarvelo.exe" on Windows, "tarvelo" on Linux.
std::u16string ConverterProgramName();

}  // namespace tarvelo
