#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Text.h"
#include "system/ChildProcess.h"
#include "system/ErrorText.h"

extern char** environ;

namespace tarvelo {

namespace {

// The state every child starts with: standard streams on /dev/null (no window, no captured
// output), none of our descriptors, a session of its own, default signal handling.
class TSpawnSetup {
 public:
  // input: a descriptor of ours for the child's standard input (the reaper's pipe), else none;
  // output: one for its standard output and error (a log), else none.
  explicit TSpawnSetup(int input = -1, int output = -1) {
    posix_spawn_file_actions_init(&actions_);
    if (input >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, input, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    }
    if (output >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, output, 1);
      posix_spawn_file_actions_adddup2(&actions_, output, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    }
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
  pid_t Spawn(const std::vector<std::string>& args, char* const* envp = environ) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (const int error = posix_spawn(&pid, argv[0], &actions_, &attr_, argv.data(), envp)) {
      errno = error;
      return -1;
    }
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Our environment with the given variables replaced or added.
std::vector<std::string> EnvironmentWith(const TEnvironment& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      if (entry.starts_with(ToUtf8(name) + "=")) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(ToUtf8(name) + "=" + ToUtf8(value));
  return env;
}

// The reaper of a child's process group: a shell in a session of its own, deaf to the signals
// that end a session or a terminal's jobs, that reads one line from a pipe of ours. When the pipe
// closes without the word "done" (this process ended, a SIGKILL included), it kills the group.
// Returns its pid (or -1) and the pipe's end to write.
pid_t StartReaper(pid_t group, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  TSpawnSetup setup(fds[0]);
  const pid_t pid = setup.Spawn(
      {"/bin/sh", "-c",
       "trap '' HUP INT TERM QUIT PIPE; read -r word; [ \"$word\" = done ] || kill -KILL -$1",
       "tarvelo-reaper", std::to_string(group)});
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    return -1;
  }
  writeEnd = fds[1];
  return pid;
}

// A descriptor moved above the standard streams, so that setting those up cannot close it.
int AboveStreams(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// Forks the child as the leader of a session of its own, with the state TSpawnSetup gives, held
// at a gate before it runs the program: the caller puts the reaper in place and then opens the
// gate by writing a byte to gate. A caller that dies first closes the gate unopened, and the child
// ends without having run anything. execError is readable once the program runs (end of file) or
// failed to start (its errno). Only async-signal-safe calls after the fork.
pid_t SpawnGated(const std::vector<std::string>& args, char* const* envp, int& gate,
                 int& execError) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int gateFds[2], errorFds[2];
  if (pipe2(gateFds, O_CLOEXEC) != 0) return -1;
  if (pipe2(errorFds, O_CLOEXEC) != 0) {
    close(gateFds[0]);
    close(gateFds[1]);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = AboveStreams(gateFds[0]);
    const int report = AboveStreams(errorFds[1]);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    char go = 0;
    ssize_t got;
    while ((got = read(in, &go, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1 || report < 0) _exit(127);
    // Nothing of ours but the report's end, which closes itself when the program runs.
    close_range(3, report - 1, 0);
    close_range(report + 1, ~0U, 0);
    execve(argv[0], argv.data(), envp);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
  }
  close(gateFds[0]);
  close(errorFds[1]);
  if (pid < 0) {
    close(gateFds[1]);
    close(errorFds[0]);
    return -1;
  }
  gate = gateFds[1];
  execError = errorFds[0];
  return pid;
}

void Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int32_t ExitResult(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kWaitFailed;
}

}  // namespace

// The child leads a process group of its own (its own session), so the group's id is its pid.
// That id stays ours until the child is reaped: the group is killed before, never after.
struct TChildProcess::Impl {
  pid_t pid = -1;                 // -1: no child, or its end has been read
  std::optional<int32_t> result;  // once read, the child's pid may belong to someone else
  pid_t reaper = -1;
  int reaperPipe = -1;
  int pidFd = -1;  // readable once the child has ended; -1 where the kernel has no pidfd

  // Kills what is left of the group, lets the reaper go without a kill, and only then reaps the
  // child: until the reaper has heard "done", the group's id must still be ours.
  int32_t Finish() {
    if (pidFd >= 0) {
      close(pidFd);
      pidFd = -1;
    }
    kill(-pid, SIGKILL);
    DismissReaper();
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    pid = -1;
    result = r > 0 ? ExitResult(status) : kWaitFailed;
    return *result;
  }
  void DismissReaper() {
    if (reaperPipe >= 0) {
      (void)!write(reaperPipe, "done\n", 5);
      close(reaperPipe);
      reaperPipe = -1;
    }
    if (reaper > 0) Reap(reaper);
    reaper = -1;
  }
};

TChildProcess::TChildProcess() : impl_(std::make_unique<Impl>()) {}

TChildProcess::~TChildProcess() {
  if (impl_->pid > 0) impl_->Finish();
}

std::error_code TChildProcess::Start(const TCommandLine& cmd,
                                     uint16_t /*showMode: streams go to /dev/null*/,
                                     const TEnvironment& environment) {
  if (impl_->pid > 0) impl_->Finish();
  std::vector<std::string> args;
  for (const TCommandArg& a : cmd) args.push_back(ToUtf8(a.Prefix + a.Value));
  std::vector<std::string> env = EnvironmentWith(environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  impl_->result.reset();
  int gate = -1;
  int execError = -1;
  impl_->pid = SpawnGated(args, envp.data(), gate, execError);
  if (impl_->pid < 0) return LastSystemError();
  impl_->reaper = StartReaper(impl_->pid, impl_->reaperPipe);
  // A child that could outlive us is not run: without a reaper its gate closes unopened.
  const bool reaped = impl_->reaper >= 0 && write(gate, "g", 1) == 1;
  const int reaperError = reaped ? 0 : (errno != 0 ? errno : EIO);
  close(gate);
  int error = 0;
  ssize_t got = 0;
  if (reaped) {
    while ((got = read(execError, &error, sizeof error)) < 0 && errno == EINTR) {
    }
  }
  close(execError);
  if (!reaped || got > 0) {
    impl_->Finish();
    impl_->result.reset();
    // The program's own reason (a missing file, no right to run it), else the reaper's.
    return {got > 0 ? error : reaperError, std::system_category()};
  }
  impl_->pidFd = static_cast<int>(syscall(SYS_pidfd_open, impl_->pid, 0));
  if (impl_->pidFd >= 0) fcntl(impl_->pidFd, F_SETFD, FD_CLOEXEC);
  return {};
}

std::optional<int32_t> TChildProcess::Poll() {
  if (impl_->result) return impl_->result;
  // Never waitpid(-1): that would reap a child of someone else in this process.
  if (impl_->pid <= 0) return kWaitFailed;
  for (;;) {
    siginfo_t info{};
    // Looked at without reaping, so that the group's id stays ours while the rest is killed.
    const int r = waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0 && info.si_pid == 0) return std::nullopt;
    return impl_->Finish();
  }
}

void TChildProcess::Stop() {
  if (impl_->pid > 0) kill(-impl_->pid, SIGKILL);
}

void TChildProcess::AwaitEnd(int milliseconds) {
  if (impl_->result || impl_->pid <= 0) return;
  if (impl_->pidFd < 0) {
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
    return;
  }
  pollfd ended{impl_->pidFd, POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&ended, 1, static_cast<int>(left.count())) >= 0 ||
        errno != EINTR) {
      return;
    }
  }
}

namespace {

// The log of StartProgram, appended to, made (with its folder, the user's alone) when missing.
int OpenLog(const std::u16string& logFile) {
  if (logFile.empty()) return -1;
  const std::string path = ToUtf8(logFile);
  // Each missing level as mkdir -p would make it (~/.local/state may not be there yet).
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
              0600);
}

void Note(int log, const std::string& program, const std::string& what) {
  if (log < 0) return;
  char when[32] = "";
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local)) strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(when) + " " + program + ": " + what + "\n";
  if (write(log, line.data(), line.size()) < 0) {
    // Nothing to say it with.
  }
}

}  // namespace

void StartProgram(const std::u16string& program, const std::u16string& workDir,
                  const std::u16string& logFile) {
  const int log = OpenLog(logFile);
  const std::string path = ToUtf8(program);
  TSpawnSetup setup(-1, log);
  setup.ChangeDirectory(ToUtf8(workDir));
  pid_t pid = setup.Spawn({path});
  if (pid < 0) {
    Note(log, path, "could not be started: " + ToUtf8(ErrorText(LastSystemError())));
    if (log >= 0) close(log);
    return;
  }
  // The child is not awaited, but must not stay a zombie: a detached thread reaps exactly this
  // pid, and notes a failed end. It touches no program state, and unlike ignoring SIGCHLD it
  // leaves RunAndWait's own waitpid working.
  try {
    std::thread([pid, log, path] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        Note(log, path, "ended with exit code " + std::to_string(WEXITSTATUS(status)));
      } else if (WIFSIGNALED(status)) {
        Note(log, path, "was ended by signal " + std::to_string(WTERMSIG(status)));
      }
      if (log >= 0) close(log);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the converter still runs; only its exit status stays unreaped.
    if (log >= 0) close(log);
  }
}

}  // namespace tarvelo
