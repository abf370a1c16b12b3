// Runs in the printer application's job threads: only posix_spawn, and for the user's step (the
// filter or the copies) a fork whose child makes nothing but system calls before its exec, so no
// lock of another thread is needed there. The application's own ids never change.
#include "Delivery.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace tarvelo::printer {

namespace {

// Backend exit codes (man 7 backend).
constexpr int kBackendRetry = 6;

struct Account {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
  std::string home;
};

bool LookUp(const std::string& name, Account* account) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  while (getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) == ERANGE) {
    buf.resize(buf.size() * 2);
  }
  if (found == nullptr) return false;
  int count = 32;
  std::vector<gid_t> groups(count);
  while (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) groups.resize(count);
  groups.resize(count);
  *account = Account{pw.pw_uid, pw.pw_gid, groups, pw.pw_dir != nullptr ? pw.pw_dir : "/"};
  return true;
}

class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  bool ok() const { return fds_[0] >= 0; }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseRead() { Close(0); }
  void CloseWrite() { Close(1); }

 private:
  void Close(int i) {
    if (fds_[i] >= 0) close(fds_[i]);
    fds_[i] = -1;
  }
  int fds_[2];
};

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The user's step: its input is the document, its output the pipe to the backend. Its
// environment is ours with the user's home and the document's type.
pid_t StartAsUser(const Account& account, std::vector<std::string> args,
                  const std::string& contentType, int in, int out) {
  std::vector<std::string> env{"HOME=" + account.home};
  if (!contentType.empty()) env.push_back("CONTENT_TYPE=" + contentType);
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "CONTENT_TYPE=", 13) != 0) {
      env.emplace_back(*e);
    }
  }
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
  if (account.uid != 0 &&
      (setgroups(account.groups.size(), account.groups.data()) != 0 ||
       setresgid(account.gid, account.gid, account.gid) != 0 ||
       setresuid(account.uid, account.uid, account.uid) != 0 || setuid(0) == 0)) {
    _exit(127);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buf, got);
  }
}

int Await(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

DeliveryOutcome OutcomeOfExit(int waitStatus) {
  if (waitStatus >= 0 && WIFEXITED(waitStatus)) {
    if (WEXITSTATUS(waitStatus) == 0) return DeliveryOutcome::Delivered;
    if (WEXITSTATUS(waitStatus) == kBackendRetry) return DeliveryOutcome::Retry;
    return DeliveryOutcome::Refused;
  }
  // Ended by a signal: nothing of the job was named, so it may be tried again.
  return DeliveryOutcome::Retry;
}

TDeliveryResult Deliver(const TDeliveryConfig& config, const TJobDocument& doc) {
  Pipe messages, copies;
  if (!messages.ok() || !copies.ok()) {
    return {DeliveryOutcome::Retry, std::string("ERROR: pipe: ") + std::strerror(errno)};
  }
  int input = doc.fd;
  pid_t step = -1;
  if (!doc.format.empty() || doc.copies > 1) {
    Account account;
    if (!LookUp(doc.user, &account)) {
      return {DeliveryOutcome::Refused, "ERROR: tarvelo: unknown user \"" + doc.user + "\""};
    }
    lseek(doc.fd, 0, SEEK_SET);
    const std::string count = std::to_string(doc.copies);
    step = doc.format.empty()
               ? StartAsUser(account, {config.self, "--copies", count}, "", doc.fd, copies.write())
               : StartAsUser(account,
                             {config.filter, std::to_string(doc.jobId), doc.user, doc.title, count,
                              doc.options},
                             doc.format, doc.fd, copies.write());
    if (step < 0) return {DeliveryOutcome::Retry, "ERROR: tarvelo: cannot prepare the document"};
    input = copies.read();
  }
  copies.CloseWrite();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages.write(), 2);
  if (input == doc.fd) lseek(doc.fd, 0, SEEK_SET);

  // As CUPS calls a backend: the device URI in argv[0] and the environment, the document on
  // stdin; copies are already in the document.
  const std::string id = std::to_string(doc.jobId);
  const char* argv[] = {
      config.deviceUri.c_str(), id.c_str(), doc.user.c_str(), doc.title.c_str(), "1", "", nullptr};
  std::vector<std::string> env{"DEVICE_URI=" + config.deviceUri};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DEVICE_URI=", 11) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp = Pointers(env);

  pid_t backend = -1;
  const int rc = posix_spawn(&backend, config.backend.c_str(), &actions, nullptr,
                             const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  messages.CloseWrite();
  copies.CloseRead();
  TDeliveryResult result{DeliveryOutcome::Retry, {}};
  if (rc != 0) {
    result.messages = "ERROR: tarvelo: cannot start " + config.backend + ": " + std::strerror(rc);
  } else {
    result.messages = ReadAll(messages.read());
    result.outcome = OutcomeOfExit(Await(backend));
  }
  if (step > 0) {
    // A written job was read to its end, so its step has ended or is about to; one left waiting
    // on a full pipe by a backend that gave up is ended now.
    if (result.outcome != DeliveryOutcome::Delivered) kill(step, SIGKILL);
    const int status = Await(step);
    if (result.outcome == DeliveryOutcome::Delivered &&
        !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      result.outcome = DeliveryOutcome::Refused;
      result.messages += "ERROR: tarvelo: the document could not be prepared for writing\n";
    }
  }
  return result;
}

}  // namespace tarvelo::printer
