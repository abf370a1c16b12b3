// The backend program run as CUPS runs it: arguments, DEVICE_URI and the job on stdin or in a
// file, as root. Cases that need another user are skipped when the tests do not run as root.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "JobName.h"
#include "TestSupport.h"

extern char** environ;

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCancelJob = 5;
const char* const kTestUser = "tarvelo-test";
const std::string kNs = "std";

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct Account {
  std::string name;
  uid_t uid;
  gid_t gid;
};

std::optional<Account> Lookup(const std::string& name) {
  passwd* pw = getpwnam(name.c_str());
  if (pw == nullptr) return std::nullopt;
  return Account{pw->pw_name, pw->pw_uid, pw->pw_gid};
}

// The unprivileged user of the tests, created when missing (parallel suites may race for it).
std::optional<Account> TestUser() {
  for (int i = 0; i < 20; ++i) {
    if (auto a = Lookup(kTestUser)) return a;
    if (geteuid() != 0) return std::nullopt;
    std::system(
        "useradd --system --no-create-home --shell /usr/sbin/nologin tarvelo-test "
        ">/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Lookup(kTestUser);
}

// Starts the backend with the given arguments (argv[0] included) and environment; feed writes its
// stdin and then closes it.
template <typename Feed>
Result RunBackend(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  Feed feed) {
  TempDir outDir;
  fs::path outFile = outDir.path() / "out", errFile = outDir.path() / "err";
  int in[2];
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> fullEnv = env;
  fullEnv.push_back("PATH=/usr/bin:/bin");
  for (const auto& e : fullEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, TARVELO_BACKEND_PROGRAM, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  Result r;
  if (rc != 0) {
    close(in[1]);
    ADD_FAILURE() << "cannot start the backend: " << rc;
    return r;
  }
  feed(in[1]);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outFile);
  r.err = ReadFile(errFile);
  return r;
}

void WriteAll(int fd, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    ASSERT_GT(n, 0);
    done += n;
  }
}

// A spool root as the machine has one: a common-data folder every user can pass through.
class Spool {
 public:
  Spool() { fs::permissions(temp_.path(), fs::perms(0755)); }
  const fs::path& common() const { return temp_.path(); }
  fs::path userDir(const std::string& user) const { return common() / "tarvelo" / kNs / user; }
  std::vector<std::string> Env(const std::string& uri = "tarvelo:/" + kNs) const {
    return {"DEVICE_URI=" + uri, "TARVELO_COMMON_APPDATA=" + common().string()};
  }
  Result Print(const std::string& user, const std::string& title, const std::string& data,
               const std::string& uri = "tarvelo:/" + kNs) const {
    return RunBackend({"tarvelo", "7", user, title, "1", ""}, Env(uri),
                      [&](int fd) { WriteAll(fd, data); });
  }

 private:
  TempDir temp_;
};

std::vector<fs::path> Entries(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) found.push_back(e.path());
  return found;
}

struct stat Stat(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st;
}

#define REQUIRE_ROOT()                                                        \
  if (geteuid() != 0) GTEST_SKIP() << "needs root, as CUPS runs the backend"; \
  auto user = TestUser();                                                     \
  ASSERT_TRUE(user) << "no user " << kTestUser

TEST(Backend, DiscoveryPrintsOneDeviceLineAndTouchesNothing) {
  Spool spool;
  Result r = RunBackend({"tarvelo"}, spool.Env(), [](int) {});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("direct tarvelo ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_TRUE(Entries(spool.common()).empty());
}

TEST(Backend, JobArrivesCompleteInTheUsersOwnFolder) {
  REQUIRE_ROOT();
  Spool spool;
  std::string data = "%!PS\n";
  for (int i = 0; i < 20000; ++i) data += "% line " + std::to_string(i) + "\n";
  Result r = spool.Print(user->name, "Brief/2024.docx", data);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  for (const fs::path& level : {spool.common() / "tarvelo", spool.common() / "tarvelo" / kNs}) {
    struct stat st = Stat(level);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 01777u) << level;
    EXPECT_EQ(st.st_uid, 0u) << level;
  }
  fs::path dir = spool.userDir(user->name);
  struct stat ds = Stat(dir);
  EXPECT_EQ(ds.st_mode & 07777, 0700u);
  EXPECT_EQ(ds.st_uid, user->uid);

  auto files = Entries(dir);
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_EQ(name.size(), printer::kPrefixLength + std::string("Brief_2024.docx.ps").size());
  EXPECT_EQ(name.substr(printer::kPrefixLength), "Brief_2024.docx.ps");
  struct stat fst = Stat(files[0]);
  EXPECT_TRUE(S_ISREG(fst.st_mode));
  EXPECT_EQ(fst.st_mode & 07777, 0600u);
  EXPECT_EQ(fst.st_uid, user->uid);
  EXPECT_EQ(fst.st_gid, user->gid);
  EXPECT_EQ(ReadFile(files[0]), data);
}

TEST(Backend, RootsJobFromAFileStaysRoots) {
  REQUIRE_ROOT();
  Spool spool;
  TempDir job;
  WriteFile(job.path() / "d", "%!PS\nshowpage\n");
  Result r = RunBackend({"tarvelo", "8", "root", "Notiz", "1", "", (job.path() / "d").string()},
                        spool.Env(), [](int) {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto files = Entries(spool.userDir("root"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Stat(files[0]).st_uid, 0u);
  EXPECT_EQ(Stat(spool.userDir("root")).st_uid, 0u);
  EXPECT_EQ(ReadFile(files[0]), "%!PS\nshowpage\n");
}

TEST(Backend, BadNamespaceOrUserCancelsTheJobAndWritesNothing) {
  Spool spool;
  struct Case {
    std::string uri, user;
  } cases[] = {
      {"tarvelo:", "root"},           {"tarvelo:/", "root"},
      {"tarvelo:/.", "root"},         {"tarvelo:/..", "root"},
      {"tarvelo:/%2E%2e", "root"},    {"tarvelo:/a%2Fb", "root"},
      {"tarvelo:/a/b", "root"},       {"tarvelo:/%zz", "root"},
      {"tarvelo:/a%00", "root"},      {"ipp:/" + kNs, "root"},
      {"tarvelo:/" + kNs, ""},        {"tarvelo:/" + kNs, ".hidden"},
      {"tarvelo:/" + kNs, "a/b"},     {"tarvelo:/" + kNs, "no-such-user-tarvelo"},
      {"tarvelo:/" + kNs, "../root"},
  };
  for (const auto& c : cases) {
    Result r = spool.Print(c.user, "t", "%!PS\n", c.uri);
    EXPECT_EQ(r.exitCode, kCancelJob) << c.uri << " " << c.user;
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  }
  EXPECT_TRUE(Entries(spool.common()).empty());
}

TEST(Backend, EmptyJobIsCancelledAndLeavesNoFile) {
  REQUIRE_ROOT();
  Spool spool;
  Result r = spool.Print(user->name, "leer", "");
  EXPECT_EQ(r.exitCode, kCancelJob);
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_TRUE(Entries(spool.userDir(user->name)).empty());
}

TEST(Backend, PercentEncodedNamespaceIsDecoded) {
  REQUIRE_ROOT();
  Spool spool;
  Result r = spool.Print("root", "t", "%!PS\n", "tarvelo:/Mein%20Name");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Entries(spool.common() / "tarvelo" / "Mein Name" / "root").size(), 1u);
}

TEST(Backend, UserFolderThatIsALinkOrAnothersIsRefused) {
  REQUIRE_ROOT();
  Spool spool;
  fs::path nsDir = spool.common() / "tarvelo" / kNs;
  // Levels as a first job leaves them.
  ASSERT_EQ(spool.Print("root", "t", "%!PS\n").exitCode, 0);

  fs::path target = spool.common() / "elsewhere";
  fs::create_directory(target);
  ASSERT_EQ(chown(target.c_str(), user->uid, user->gid), 0);
  fs::create_directory_symlink(target, spool.userDir(user->name));
  Result r = spool.Print(user->name, "t", "%!PS\n");
  EXPECT_EQ(r.exitCode, kCancelJob);
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_TRUE(Entries(target).empty());

  fs::remove(spool.userDir(user->name));
  fs::create_directory(spool.userDir(user->name));
  fs::permissions(spool.userDir(user->name), fs::perms(0777));
  ASSERT_EQ(chown(spool.userDir(user->name).c_str(), 65534, 65534), 0);
  r = spool.Print(user->name, "t", "%!PS\n");
  EXPECT_EQ(r.exitCode, kCancelJob);
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_TRUE(Entries(spool.userDir(user->name)).empty());

  // The same folder handed to its user takes jobs whatever its mode.
  ASSERT_EQ(chown(spool.userDir(user->name).c_str(), user->uid, user->gid), 0);
  r = spool.Print(user->name, "t", "%!PS\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Entries(spool.userDir(user->name)).size(), 1u);
}

TEST(Backend, ExistingNameGetsAnotherPrefix) {
  REQUIRE_ROOT();
  Spool spool;
  ASSERT_EQ(spool.Print("root", "first", "%!PS\n").exitCode, 0);
  fs::path dir = spool.userDir("root");
  // Every name job 7 with title "same" can have first, over the next seconds.
  auto now = static_cast<std::uint64_t>(time(nullptr));
  for (std::uint64_t t = now; t < now + 5; ++t) {
    WriteFile(dir / printer::JobFileName(printer::JobPrefix(t, 7, 0), "same"), "old");
  }
  ASSERT_EQ(spool.Print("root", "same", "%!PS new\n").exitCode, 0);
  int newOnes = 0;
  for (const auto& f : Entries(dir)) {
    std::string name = f.filename().string();
    if (name.substr(printer::kPrefixLength) != "same.ps") continue;
    if (ReadFile(f) == "%!PS new\n")
      ++newOnes;
    else
      EXPECT_EQ(ReadFile(f), "old") << name;
  }
  EXPECT_EQ(newOnes, 1);
}

// The watcher starts a converter on close-write; that converter must find the job under its
// ".ps" name and complete. So while the job is written no "*.ps" exists, and the ".ps" name is
// created before the file's close-write.
TEST(Backend, JobIsNeverSeenAsPsBeforeItIsCompleteAndClosedAfterItsName) {
  REQUIRE_ROOT();
  Spool spool;
  ASSERT_EQ(spool.Print(user->name, "first", "%!PS\n").exitCode, 0);
  fs::path dir = spool.userDir(user->name);
  fs::remove(Entries(dir).at(0));

  int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(in, 0);
  ASSERT_GE(inotify_add_watch(in, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE), 0);

  const std::string head = "%!PS\n% first half\n", tail(1 << 20, '%');
  Result r = RunBackend({"tarvelo", "9", user->name, "Halb", "1", ""}, spool.Env(), [&](int fd) {
    WriteAll(fd, head);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const auto& f : Entries(dir)) EXPECT_NE(f.extension(), ".ps") << "visible too early";
    WriteAll(fd, tail);
  });
  ASSERT_EQ(r.exitCode, 0) << r.err;

  bool named = false, closedAfterName = false;
  alignas(inotify_event) char buf[8192];
  pollfd p{in, POLLIN, 0};
  while (poll(&p, 1, 200) > 0) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n <= 0) break;
    for (char* e = buf; e < buf + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(e);
      std::string name = ev->len ? ev->name : "";
      if ((ev->mask & (IN_CREATE | IN_MOVED_TO)) && name.ends_with(".ps")) named = true;
      if (ev->mask & IN_CLOSE_WRITE) {
        EXPECT_TRUE(named) << "close-write before the .ps name existed";
        closedAfterName = named;
      }
      e += sizeof(inotify_event) + ev->len;
    }
  }
  close(in);
  EXPECT_TRUE(closedAfterName);
  auto files = Entries(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(files[0]), head + tail);
}

}  // namespace
}  // namespace tarvelo::test
