#include "system/ProgramNames.h"

namespace tarvelo {

// TARVELO_EXE_SUFFIX is the platform's suffix of executables, given by the build.
std::u16string ConverterProgramName() {
  return u"tarvelo" TARVELO_EXE_SUFFIX;
}

}  // namespace tarvelo
