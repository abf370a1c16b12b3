/*
 * Gives the converter's file name, which has no suffix here.
 */
#include "system/ProgramNames.h"

namespace tarvelo {

std::u16string ConverterProgramName() {
  return u"tarvelo";
}

}  // namespace tarvelo
