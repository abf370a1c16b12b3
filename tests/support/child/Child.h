#pragma once
// A small program that the runner tests start: it records what it received and ends as told.
#include <string>
#include <vector>

namespace tarvelo::test {

// args: the arguments without the program, UTF-8.
//   (none)           writes "started.txt" into the current folder, holding that folder
//   --record FILE    writes every argument received, one per line
//   --report FILE    writes the platform's view of the child's start state (Linux only)
//   --sleep-ms M     sleeps M ms before ending
//   --exit N         ends with exit code N (default 0)
int RunChild(const std::vector<std::string>& args);

// Lines describing descriptors, session and signal state; empty where not supported.
std::vector<std::string> StartStateReport();

}  // namespace tarvelo::test
