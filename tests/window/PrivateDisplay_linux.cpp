// A private Xvfb for each test process, started before the tests (and before Qt picks its
// screens), with _NET_WORKAREA on the root window. -noreset keeps the root's properties when the
// last client disconnects.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PrivateDisplay.h"

extern char** environ;

namespace tarvelo::test {
namespace {

std::string g_display;

// Starts a program found through PATH, its output thrown away, and returns its pid, or -1 if it
// could not be started. The pointers in argv point into args, so args must outlive the spawn call.
// The caller has to wait for the child.
int Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool RunToEnd(std::vector<std::string> args) {
  const pid_t pid = Spawn(std::move(args));
  if (pid < 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PrivateXServer : public testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);  // not close-on-exec: Xvfb writes its display number into it
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  std::to_string(kDisplayWidth) + "x" + std::to_string(kDisplayHeight) + "x24",
                  "-noreset", "-nolisten", "tcp"});
    // The child holds its own copy of the write end. With this one closed, the read loop below
    // ends if Xvfb exits without a number, instead of waiting forever.
    close(fds[1]);
    ASSERT_GT(pid_, 0) << "Xvfb could not be started";
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
    g_display = ":" + number;
    // If Xvfb answers 57, this is :57. It must be set before xprop runs, which finds the server
    // through the inherited environment.
    setenv("DISPLAY", g_display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(RunToEnd({"xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED",
                          "_NET_WORKAREA"}));
    // Left, top, width and height: 0, 0, 1920, 1040 leaves out the lowest 40 pixels.
    ASSERT_TRUE(RunToEnd(
        {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
         "0, 0, " + std::to_string(kDisplayWidth) + ", " + std::to_string(kWorkAreaHeight)}));
  }

  void TearDown() override {
    // After a failed start pid_ is -1, and kill with -1 would signal every process it may reach.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// Registered during static initialisation, so before the tests run; GoogleTest takes ownership and
// deletes the object.
[[maybe_unused]] testing::Environment* const g_server =
    testing::AddGlobalTestEnvironment(new PrivateXServer);

}  // namespace

std::string PrivateDisplayName() {
  return g_display;
}

}  // namespace tarvelo::test
