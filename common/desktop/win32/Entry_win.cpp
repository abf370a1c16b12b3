/*
 * Starts ProgramMain with the number of arguments after the program name.
 */
#include <windows.h>

#include <cstdlib>

#include "desktop/ProgramMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return ProgramMain(__argc > 0 ? __argc - 1 : 0);
}
