#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "Ghostscript.h"
#include "Programs.h"
#include "ProgramsPlatform.h"
#include "core/Text.h"

extern char** environ;

namespace tarvelo::test {
namespace fs = std::filesystem;

namespace detail {

fs::path BinDir() {
  return TARVELO_BIN_DIR;
}

// The same config folder goes into appData and XDG_CONFIG_HOME, and the same common folder into
// commonAppData and its variable, so the paths a test composes are those the programs use.
UserDirs PrepareUserDirs(const fs::path& root) {
  UserDirs dirs;
  const fs::path common = root / "common", config = root / "config", home = root / "home";
  for (const fs::path& p : {common, config, home}) fs::create_directories(p);
  dirs.commonAppData = common.u16string();
  dirs.appData = config.u16string();
  // The boxes must be real X windows, so that a test can press their buttons.
  dirs.env = {{"TARVELO_COMMON_APPDATA", common.string()},
              {"XDG_CONFIG_HOME", config.string()},
              {"HOME", home.string()},
              {"QT_QPA_PLATFORM", "xcb"}};
  return dirs;
}

void PlaceGhostscript(Ghostscript kind, const fs::path& program) {
  const fs::path standIns = TARVELO_TEST_GS_DIR;
  switch (kind) {
    case Ghostscript::Real:
      // Creating a link throws when the name is taken, so the folder has to be emptied first, as
      // UseGhostscript does.
      fs::create_symlink(TARVELO_SYSTEM_GS, program);
      break;
    case Ghostscript::Forwarding:
      PlaceFile(standIns / "gs870.sh", program);
      break;
    case Ghostscript::Recording:
      PlaceFile(standIns / "tarvelo_gs_recorder", program);
      break;
    case Ghostscript::None:
      break;
  }
}

}  // namespace detail

namespace {

// Expects the status of a child that has ended. One ended by a signal gets 128 plus the signal's
// number, as shells report it: SIGKILL (9) gives 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// The test's own environment with env laid over it.
std::vector<std::string> MergedEnvironment(const Env& env) {
  std::set<std::string> overridden;
  for (const auto& [key, value] : env) overridden.insert(key);
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Overridden names are left out here so that the child does not see two values for one name.
    // Entries without "=" are dropped.
    if (eq && !overridden.count(std::string(*e, static_cast<size_t>(eq - *e))))
      result.emplace_back(*e);
  }
  for (const auto& [key, value] : env) result.push_back(key + "=" + value);
  return result;
}

// The pointers lead into the strings of texts, which must therefore outlive the result and stay
// unchanged. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> ptrs;
  for (auto& t : texts) ptrs.push_back(t.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

// Runs a helper tool with its output captured; it is killed when it outlives the time-out. Its
// error output goes to the test's own, or into *errors when given.
std::optional<std::string> Capture(std::vector<std::string> argv, std::chrono::milliseconds timeout,
                                   std::string* errors = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  int errFds[2] = {-1, -1};
  if (errors && pipe2(errFds, O_CLOEXEC) != 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (errors) posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  auto ptrs = Pointers(argv);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (errors) close(errFds[1]);
  auto closeAll = [&] {
    close(fds[0]);
    if (errors) close(errFds[0]);
  };
  if (rc != 0) {
    closeAll();
    return std::nullopt;
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  if (errors) fcntl(errFds[0], F_SETFL, O_NONBLOCK);
  std::string out;
  auto drain = [&] {
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    if (!errors) return;
    for (ssize_t n; (n = read(errFds[0], buf, sizeof buf)) > 0;) errors->append(buf, n);
  };
  int status = 0;
  bool ended = PollUntil(
      [&] {
        drain();
        return waitpid(pid, &status, WNOHANG) == pid;
      },
      timeout);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  drain();  // what it wrote just before it ended
  closeAll();
  if (!ended || ExitCodeOf(status) != 0) return std::nullopt;
  return out;
}

// Makes a caption match literally in xdotool's pattern: "Done (1)" becomes "Done \(1\)".
std::string RegexLiteral(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::strchr(".[]{}()\\*+?^$|", c)) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

namespace {

// The processes whose parent is pid (a windowless watcher shows its boxes from a child).
std::vector<long> ChildrenOf(long pid) {
  std::vector<long> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');  // the command's name may hold blanks and parentheses
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = 0;
    if (rest >> state >> parent && parent == pid) children.push_back(std::stol(name));
  }
  return children;
}

std::vector<std::string> WindowsOf(const std::string& caption, long pid) {
  std::vector<std::string> ids;
  // --all: windows of that pid and that name (xdotool takes any of its conditions by default).
  std::vector<std::string> argv{"xdotool", "search", "--all", "--onlyvisible"};
  if (pid) argv.insert(argv.end(), {"--pid", std::to_string(pid)});
  argv.insert(argv.end(), {"--name", "^" + RegexLiteral(caption) + "$"});
  // A search that finds nothing ends with 1 and says nothing. One that met a window destroyed
  // while it looked (panels close all the time) ends with 1 too, on an X error: that is no
  // answer, so it looks again.
  std::optional<std::string> out;
  std::string errors;
  for (int attempt = 0; attempt < 5; ++attempt) {
    errors.clear();
    out = Capture(argv, std::chrono::seconds(5), &errors);
    if (out || errors.empty()) break;
  }
  if (!out) {
    std::cerr << errors;
    return ids;
  }
  std::istringstream in(*out);
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

}  // namespace

// Windows of pid or of its children.
std::vector<std::string> detail::VisibleWindows(const std::string& caption, long pid) {
  std::vector<std::string> ids = WindowsOf(caption, pid);
  if (pid) {
    for (long child : ChildrenOf(pid)) {
      for (std::string& id : WindowsOf(caption, child)) ids.push_back(std::move(id));
    }
  }
  return ids;
}

namespace {

// Without a window manager nothing has the focus: give it to the box, then press Return, which
// its default (OK) button takes. Pressed again while the box stays open.
bool ConfirmBoxOf(long pid, const std::string& caption, std::chrono::milliseconds timeout) {
  std::string id;
  if (!PollUntil(
          [&] {
            auto ids = detail::VisibleWindows(caption, pid);
            // The first window found is the one followed from here on; another box with the same
            // caption does not keep the loop below going.
            if (!ids.empty()) id = ids.front();
            return !id.empty();
          },
          timeout)) {
    return false;
  }
  // The time-out starts anew once the box is found, so the whole call can take about twice as long
  // as timeout.
  const auto end = std::chrono::steady_clock::now() + timeout;
  auto open = [&] {
    for (const auto& w : detail::VisibleWindows(caption, pid)) {
      if (w == id) return true;
    }
    return false;
  };
  while (open()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Capture({"xdotool", "windowfocus", "--sync", id}, std::chrono::seconds(5));
    Capture({"xdotool", "key", "Return"}, std::chrono::seconds(5));
    // Gives the box up to two seconds to close before Return is sent again.
    PollUntil([&] { return !open(); }, std::chrono::seconds(2));
  }
  return true;
}

}  // namespace

// The programs never make a level; the package's setup program does (as root there; run by
// another user it makes that user's own levels, so the tests also run without root).
void detail::MakeSpoolLevels(const std::u16string& commonAppData, const std::u16string& ns) {
  if (!Capture({TARVELO_SETUP_PROGRAM, "levels", ToUtf8(commonAppData), ToUtf8(ns)},
               std::chrono::seconds(30))) {
    throw std::runtime_error("tarvelo-setup levels made no spool levels in " +
                             ToUtf8(commonAppData) + " (its message above)");
  }
}

// While code is empty, pid is a child not yet reaped. Once code is set, the system may give that
// number to another process, so it must not be waited for or signalled any more.
struct ChildProcess::Impl {
  pid_t pid = 0;
  std::optional<int> code;
};

ChildProcess::~ChildProcess() {
  Kill();
  delete impl_;
}

bool ChildProcess::Start(const fs::path& program, const std::vector<std::u16string>& args,
                         const Env& env, const fs::path& workDir) {
  std::vector<std::string> argv{program.string()};
  for (const auto& a : args) argv.push_back(ToUtf8(a));
  auto envTexts = MergedEnvironment(env);
  // argp and envp point into argv and envTexts, so both must live until posix_spawn returns.
  auto argp = Pointers(argv);
  auto envp = Pointers(envTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  delete impl_;
  impl_ = new Impl{pid, std::nullopt};
  return true;
}

bool ChildProcess::Running() {
  if (!impl_ || impl_->code) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs. The call that finds it ended also reaps
  // it, so the code has to be kept at once; later calls stop at the check above.
  if (waitpid(impl_->pid, &status, WNOHANG) != impl_->pid) return true;
  impl_->code = ExitCodeOf(status);
  return false;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (!impl_) return std::nullopt;
  PollUntil([this] { return !Running(); }, timeout);
  // Still empty after a time-out; the child goes on running and may be waited for again.
  return impl_->code;
}

long ChildProcess::Pid() const {
  return impl_ ? impl_->pid : 0;
}

void ChildProcess::Kill() {
  // Running() also reaps a child that has just ended, so the signal below goes only to a process
  // id that is still this child's.
  if (!Running()) return;
  kill(impl_->pid, SIGKILL);
  int status = 0;
  waitpid(impl_->pid, &status, 0);
  impl_->code = ExitCodeOf(status);
}

std::optional<std::string> RunLinuxTool(const std::vector<std::string>& argv) {
  return Capture(argv, std::chrono::seconds(60));
}

std::string LinuxPath(const fs::path& path) {
  return fs::absolute(path).string();
}

bool ConfirmBox(const ChildProcess& owner, const std::string& caption,
                std::chrono::milliseconds timeout) {
  // The check for 0 matters because VisibleWindows takes 0 as any process, which would let this
  // press another test's box.
  return owner.Pid() != 0 && ConfirmBoxOf(owner.Pid(), caption, timeout);
}

}  // namespace tarvelo::test
