#include "ProgramMain.h"

int ProgramMain(int /*argCount*/) { return 0; }
