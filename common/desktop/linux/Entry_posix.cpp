/*
 * Runs ProgramMain with the argument count, program name excluded, never negative.
 */
#include "desktop/ProgramMain.h"

int main(int argc, char** /*argv*/) {
  return ProgramMain(argc > 0 ? argc - 1 : 0);
}
