#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Text.h"
#include "system/ChildProcess.h"

extern char** environ;

namespace tarvelo {

namespace {

// The state every child starts with: standard streams on /dev/null (no window, no captured
// output), none of our descriptors, a session of its own, default signal handling.
class TSpawnSetup {
 public:
  TSpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

    posix_spawnattr_init(&attr_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(&attr_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~TSpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  void ChangeDirectory(const std::string& dir) {
    posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }

  // The program is taken as the path it is, never looked up in PATH, and no shell is involved.
  // Returns the child's pid, or -1 when it could not be started.
  pid_t Spawn(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions_, &attr_, argv.data(), environ) != 0) return -1;
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

int32_t ExitResult(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kWaitFailed;
}

}  // namespace

struct TChildProcess::Impl {
  pid_t pid = -1;                 // -1: no child, or its end has been read
  std::optional<int32_t> result;  // once read, the child's pid may belong to someone else
};

TChildProcess::TChildProcess() : impl_(std::make_unique<Impl>()) {}

TChildProcess::~TChildProcess() = default;

bool TChildProcess::Start(const TCommandLine& cmd, uint16_t /*showMode: streams go to /dev/null*/) {
  std::vector<std::string> args;
  for (const TCommandArg& a : cmd) args.push_back(ToUtf8(a.Prefix + a.Value));
  TSpawnSetup setup;
  impl_->result.reset();
  impl_->pid = setup.Spawn(args);
  return impl_->pid >= 0;
}

std::optional<int32_t> TChildProcess::Poll() {
  if (impl_->result) return impl_->result;
  // Never waitpid(-1): that would reap a child of someone else in this process.
  if (impl_->pid <= 0) return kWaitFailed;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(impl_->pid, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    if (r < 0 && errno == EINTR) continue;
    impl_->result = r == impl_->pid ? ExitResult(status) : kWaitFailed;
    impl_->pid = -1;
    return impl_->result;
  }
}

void StartProgram(const std::u16string& program, const std::u16string& workDir) {
  TSpawnSetup setup;
  setup.ChangeDirectory(ToUtf8(workDir));
  pid_t pid = setup.Spawn({ToUtf8(program)});
  if (pid < 0) return;
  // The child is not awaited, but must not stay a zombie: a detached thread reaps exactly this
  // pid. It touches no program state, and unlike ignoring SIGCHLD it leaves RunAndWait's own
  // waitpid working.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the converter still runs; only its exit status stays unreaped.
  }
}

}  // namespace tarvelo
