#pragma once
// Each program's main sequence; the platform entry (entry/Entry_*.cpp) calls it with the number of
// command-line arguments, not counting the program itself.
int ProgramMain(int argCount);
