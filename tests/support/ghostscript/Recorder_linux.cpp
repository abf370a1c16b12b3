#include <filesystem>

#include "Recorder.h"

int main(int argc, char** argv) {
  // The path it was started by, also when it is a hard link of the built program.
  return tarvelo::test::RecordArguments(std::filesystem::read_symlink("/proc/self/exe"),
                                        std::vector<std::string>(argv + 1, argv + argc));
}
