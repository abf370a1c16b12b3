// The backend program run as CUPS runs it: arguments, DEVICE_URI and the job on stdin or in a
// file, as root; and tarvelo-setup as the package's scripts run it. Cases that need another user
// are skipped when the tests do not run as root.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DocumentProperties.h"
#include "TestSupport.h"
#include "core/SpoolName.h"

extern char** environ;

namespace tarvelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCancelJob = 5;
constexpr int kRetryJob = 6;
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
// stdin (and may take the backend's pid as well), then the stdin is closed.
template <typename Feed>
Result RunProgram(const char* program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, Feed feed) {
  // A backend that ends early must not end the test with its stdin.
  signal(SIGPIPE, SIG_IGN);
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
  int rc = posix_spawn(&pid, program, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  Result r;
  if (rc != 0) {
    close(in[1]);
    ADD_FAILURE() << "cannot start " << program << ": " << rc;
    return r;
  }
  if constexpr (std::is_invocable_v<Feed, int, pid_t>)
    feed(in[1], pid);
  else
    feed(in[1]);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outFile);
  r.err = ReadFile(errFile);
  return r;
}

template <typename Feed>
Result RunBackend(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  Feed feed) {
  return RunProgram(TARVELO_BACKEND_PROGRAM, args, env, feed);
}

Result RunSetup(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"tarvelo-setup"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(TARVELO_SETUP_PROGRAM, all, {}, [](int) {});
}

// Writes as much as the backend reads; it may end before it has read everything.
void WriteWhileRead(int fd, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return;
    done += n;
  }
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
  // Settings added to every run, such as the switch to the way for plain file systems.
  std::vector<std::string> extraEnv;
  std::vector<std::string> Env(const std::string& uri = "tarvelo:/" + kNs) const {
    std::vector<std::string> env = {"DEVICE_URI=" + uri,
                                    "TARVELO_COMMON_APPDATA=" + common().string()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return env;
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

// The two ways a job is written: an unnamed file, and the way for file systems without unnamed
// files or a rename that never replaces (a hidden name, then link and unlink).
const std::vector<std::string> kWritingWays[] = {{}, {"TARVELO_BACKEND_PLAIN_FS=1"}};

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
    EXPECT_EQ(st.st_mode & 07777, 0755u) << level;
    EXPECT_EQ(st.st_uid, 0u) << level;
  }
  fs::path dir = spool.userDir(user->name);
  struct stat ds = Stat(dir);
  EXPECT_EQ(ds.st_mode & 07777, 0700u);
  EXPECT_EQ(ds.st_uid, user->uid);

  auto files = Entries(dir);
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_EQ(name.size(), spool::kPrefixLength + std::string("Brief_2024.ps").size());
  EXPECT_EQ(name.substr(spool::kPrefixLength), "Brief_2024.ps");
  struct stat fst = Stat(files[0]);
  EXPECT_TRUE(S_ISREG(fst.st_mode));
  EXPECT_EQ(fst.st_mode & 07777, 0600u);
  EXPECT_EQ(fst.st_uid, user->uid);
  EXPECT_EQ(fst.st_gid, user->gid);
  EXPECT_TRUE(ReadFile(files[0]).starts_with(data));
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
  EXPECT_TRUE(ReadFile(files[0]).starts_with("%!PS\nshowpage\n"));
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

// Whatever another user (or anything else) left under the user's name is moved aside within the
// namespace level, and the job lands in a fresh private folder.
TEST(Backend, SquattedUserFolderIsMovedAsideAndTheJobLandsInAFreshOne) {
  REQUIRE_ROOT();
  Spool spool;
  ASSERT_EQ(spool.Print("root", "t", "%!PS\n").exitCode, 0);  // the levels
  const fs::path dir = spool.userDir(user->name), elsewhere = spool.common() / "elsewhere";
  fs::create_directory(elsewhere);
  ASSERT_EQ(chown(elsewhere.c_str(), user->uid, user->gid), 0);
  struct Case {
    const char* what;
    void (*plant)(const fs::path& dir, const fs::path& elsewhere, const Account& user);
  } cases[] = {
      {"a link to a folder of the user's",
       [](const fs::path& d, const fs::path& e, const Account&) {
         fs::create_directory_symlink(e, d);
       }},
      {"a file", [](const fs::path& d, const fs::path&, const Account&) { WriteFile(d, "x"); }},
      {"a folder of another, open to all",
       [](const fs::path& d, const fs::path&, const Account&) {
         fs::create_directory(d);
         fs::permissions(d, fs::perms(0777));
         ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0);
       }},
      {"a folder of the user's that others may enter",
       [](const fs::path& d, const fs::path&, const Account& u) {
         fs::create_directory(d);
         fs::permissions(d, fs::perms(0755));
         ASSERT_EQ(chown(d.c_str(), u.uid, u.gid), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    for (const auto& e : Entries(dir.parent_path())) {
      if (e.filename().string().front() == '.') fs::remove_all(e);
    }
    c.plant(dir, elsewhere, *user);
    Result r = spool.Print(user->name, "Neu", "%!PS new\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("moved aside"), std::string::npos) << r.err;

    struct stat ds = Stat(dir);
    EXPECT_TRUE(S_ISDIR(ds.st_mode));
    EXPECT_EQ(ds.st_uid, user->uid);
    EXPECT_EQ(ds.st_mode & 07777, 0700u);
    auto files = Entries(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(ReadFile(files[0]).starts_with("%!PS new\n"));
    EXPECT_TRUE(Entries(elsewhere).empty());
    int hidden = 0;
    for (const auto& e : Entries(dir.parent_path())) {
      hidden += e.filename().string().rfind("." + user->name + ".", 0) == 0;
    }
    EXPECT_EQ(hidden, 1);
  }
}

// The levels are root's and 0755: made so, and an earlier installation's 01777 levels turned into
// that. A level that is a link or another's is refused, and nothing outside the tree changes.
TEST(Backend, SpoolLevelsAreRootsAndClosedToUsers) {
  REQUIRE_ROOT();
  Spool spool;
  const fs::path top = spool.common() / "tarvelo", ns = top / kNs;
  fs::create_directories(ns);
  fs::permissions(top, fs::perms(01777));
  fs::permissions(ns, fs::perms(01777));
  ASSERT_EQ(spool.Print(user->name, "t", "%!PS\n").exitCode, 0);
  for (const fs::path& level : {top, ns}) {
    EXPECT_EQ(Stat(level).st_mode & 07777, 0755u) << level;
    EXPECT_EQ(Stat(level).st_uid, 0u) << level;
  }

  // The other user may create nothing in either level.
  pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(user->gid, user->gid, user->gid) != 0 ||
        setresuid(user->uid, user->uid, user->uid) != 0)
      _exit(2);
    for (const fs::path& p : {top / "mine", ns / "mine", ns / ("." + kNs)}) {
      if (mkdir(p.c_str(), 0700) == 0 || errno != EACCES) _exit(1);
      if (symlink("/etc", p.c_str()) == 0 || errno != EACCES) _exit(1);
    }
    _exit(0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // A namespace level that is a link (planted while the levels were open to all) or another's.
  const fs::path outside = spool.common() / "outside";
  fs::create_directory(outside);
  fs::permissions(outside, fs::perms(0755));
  const std::string other = "tarvelo:/other";
  fs::create_directory_symlink(outside, top / "other");
  Result r = spool.Print(user->name, "t", "%!PS\n", other);
  EXPECT_EQ(r.exitCode, kCancelJob) << r.err;
  EXPECT_NE(r.err.find("link"), std::string::npos) << r.err;
  EXPECT_EQ(Stat(outside).st_mode & 07777, 0755u);
  EXPECT_TRUE(Entries(outside).empty());
  fs::remove(top / "other");
  fs::create_directory(top / "other");
  ASSERT_EQ(chown((top / "other").c_str(), user->uid, user->gid), 0);
  r = spool.Print(user->name, "t", "%!PS\n", other);
  EXPECT_EQ(r.exitCode, kCancelJob) << r.err;
  EXPECT_TRUE(Entries(top / "other").empty());
}

void ExistingNameGetsAnotherPrefix(const Spool& spool) {
  ASSERT_EQ(spool.Print("root", "first", "%!PS\n").exitCode, 0);
  fs::path dir = spool.userDir("root");
  // Every name job 7 with title "same" can have first, over the next seconds.
  auto now = static_cast<std::uint64_t>(time(nullptr));
  for (std::uint64_t t = now; t < now + 5; ++t) {
    WriteFile(dir / spool::JobFileName(spool::JobPrefix(t, 7, 0), "same"), "old");
  }
  ASSERT_EQ(spool.Print("root", "same", "%!PS new\n").exitCode, 0);
  int newOnes = 0;
  for (const auto& f : Entries(dir)) {
    std::string name = f.filename().string();
    if (name.substr(spool::kPrefixLength) != "same.ps") continue;
    if (ReadFile(f).starts_with("%!PS new\n"))
      ++newOnes;
    else
      EXPECT_EQ(ReadFile(f), "old") << name;
  }
  EXPECT_EQ(newOnes, 1);
}

TEST(Backend, ExistingNameGetsAnotherPrefix) {
  REQUIRE_ROOT();
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.empty() ? "unnamed file" : way[0]);
    Spool spool;
    spool.extraEnv = way;
    ExistingNameGetsAnotherPrefix(spool);
  }
}

// The watcher starts a converter on close-write; that converter must find the job under its
// ".ps" name and complete. So while the job is written no "*.ps" exists, and the ".ps" name is
// created before the file's close-write.
void CheckNeverSeenEarly(const Spool& spool, const Account* user) {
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
  EXPECT_TRUE(ReadFile(files[0]).starts_with(head + tail));
}

TEST(Backend, JobIsNeverSeenAsPsBeforeItIsCompleteAndClosedAfterItsName) {
  REQUIRE_ROOT();
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.empty() ? "unnamed file" : way[0]);
    Spool spool;
    spool.extraEnv = way;
    CheckNeverSeenEarly(spool, &*user);
  }
}

// A full file system is a passing fault: the job is kept for a retry, and nothing of it stays.
TEST(Backend, FullFileSystemRetriesTheJobAndLeavesNoPartialFile) {
  REQUIRE_ROOT();
  Spool spool;
  const fs::path small = spool.common() / "small";
  fs::create_directory(small);
  if (mount("tarvelo-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") !=
      0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path p;
    ~Unmount() { umount2(p.c_str(), MNT_DETACH); }
  } unmount{small};
  const std::string big = "%!PS\n" + std::string(1 << 20, '%');
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.empty() ? "unnamed file" : way[0]);
    std::vector<std::string> env = {"DEVICE_URI=tarvelo:/" + kNs,
                                    "TARVELO_COMMON_APPDATA=" + small.string()};
    env.insert(env.end(), way.begin(), way.end());
    Result r = RunBackend({"tarvelo", "7", user->name, "Gross", "1", ""}, env,
                          [&](int fd) { WriteWhileRead(fd, big); });
    EXPECT_EQ(r.exitCode, kRetryJob) << r.err;
    EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
    EXPECT_TRUE(Entries(small / "tarvelo" / kNs / user->name).empty());
    // Room again: the retried job arrives.
    r = RunBackend({"tarvelo", "7", user->name, "Klein", "1", ""}, env,
                   [&](int fd) { WriteAll(fd, "%!PS\n"); });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& f : Entries(small / "tarvelo" / kNs / user->name)) fs::remove(f);
  }
}

// A PostScript page whose DSC comments name another title and user, as CUPS writes them.
const std::string kPostScriptJob =
    "%!PS-Adobe-3.0\n%%Title: (Alter Titel)\n%%For: (jemand)\n%%EndComments\n"
    "/Helvetica findfont 20 scalefont setfont 72 720 moveto (Seite) show showpage\n%%EOF\n";

// The same page as a PDF whose document information names another title and author.
std::string PdfJob() {
  TempDir temp;
  WriteFile(temp.path() / "in.ps",
            "[ /Title (Alter Titel) /Author (jemand) /DOCINFO pdfmark\n" + kPostScriptJob);
  const fs::path pdf = temp.path() / "in.pdf";
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o '" + pdf.string() +
                    "' '" + (temp.path() / "in.ps").string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadFile(pdf);
}

// The user's full name, as an account's GECOS field holds it before its other parts.
constexpr char kFullName[] = "Tara Velo-M\xC3\xBCller";

void GiveTestUserAFullName() {
  std::string cmd = std::string("usermod -c '") + kFullName + ",Raum 1,,' " + kTestUser;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Title and author reach the converter's PDF as the user gave them, from a PostScript job (over
// its DSC comments) and from a PDF job (over its own information).
TEST(Backend, TitleAndFullNameReachTheConvertedPdf) {
  REQUIRE_ROOT();
  GiveTestUserAFullName();
  const std::string pdf = PdfJob();
  Spool spool;
  for (const auto& [kind, data] :
       {std::pair{"PostScript", kPostScriptJob}, std::pair{"PDF", pdf}}) {
    for (const std::string& title : TitlesToKeep()) {
      SCOPED_TRACE(std::string(kind) + ": " + title);
      Result r = spool.Print(user->name, title, data);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      auto files = Entries(spool.userDir(user->name));
      ASSERT_EQ(files.size(), 1u);
      auto properties = ConvertedProperties(files[0]);
      fs::remove(files[0]);
      ASSERT_TRUE(properties);
      EXPECT_EQ(properties->title, title);
      EXPECT_EQ(properties->author, kFullName);
    }
  }
  // An account without a full name goes by its log-on name.
  Result r = spool.Print("root", "Notiz", kPostScriptJob);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto files = Entries(spool.userDir("root"));
  ASSERT_EQ(files.size(), 1u);
  auto properties = ConvertedProperties(files[0]);
  ASSERT_TRUE(properties);
  passwd* root = getpwuid(0);
  ASSERT_NE(root, nullptr);
  std::string gecos = root->pw_gecos;
  gecos = gecos.substr(0, gecos.find(','));
  EXPECT_EQ(properties->author, gecos.empty() ? "root" : gecos);
}

// A client's title that says nothing of the document (a pipe's, a number, a path) gives way to
// the document's own; the job's name and the PDF's Title agree.
TEST(Backend, DocumentsOwnTitleStandsInForATitleThatSaysNothing) {
  REQUIRE_ROOT();
  TempDir temp;
  const fs::path titled = temp.path() / "titled.pdf";
  std::string cmd = "gs -q -dSAFER -sDEVICE=pdfwrite -o '" + titled.string() +
                    "' -c '[ /Title (Quartalsbericht) /DOCINFO pdfmark showpage'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string pdf = ReadFile(titled);
  const std::string untitled = "%!PS-Adobe-3.0\n%%EndComments\nshowpage\n";
  const struct {
    const char* client;
    const std::string& data;
    const char* title;
    const char* name;  // after the prefix
  } cases[] = {
      {"(stdin)", kPostScriptJob, "Alter Titel", "Alter Titel.ps"},
      {"0", pdf, "Quartalsbericht", "Quartalsbericht.ps"},
      {"C:\\Briefe\\Antrag v2.1.rtf", kPostScriptJob, "Antrag v2.1", "Antrag v2.1.pdf.ps"},
      {"(stdin)", untitled, "Dokument", "Dokument.ps"},
  };
  Spool spool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client);
    Result r = spool.Print(user->name, c.client, c.data);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto files = Entries(spool.userDir(user->name));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(spool::kPrefixLength), c.name);
    auto properties = ConvertedProperties(files[0]);
    fs::remove(files[0]);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->title, c.title);
  }
}

// A PDF that qpdf cannot read goes to the converter as it came; a readable one is rewritten on
// either way of writing.
TEST(Backend, UnreadablePdfIsWrittenAsItCame) {
  REQUIRE_ROOT();
  const std::string broken = "%PDF-1.7\nthis is no PDF body\n%%EOF\n";
  const std::string pdf = PdfJob();
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.empty() ? "unnamed file" : way[0]);
    Spool spool;
    spool.extraEnv = way;
    Result r = spool.Print(user->name, "Kaputt", broken);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("WARNING: "), std::string::npos) << r.err;
    auto files = Entries(spool.userDir(user->name));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadFile(files[0]), broken);
    fs::remove(files[0]);

    r = spool.Print(user->name, "Heil", pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    files = Entries(spool.userDir(user->name));
    ASSERT_EQ(files.size(), 1u);
    auto properties = ConvertedProperties(files[0]);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->title, "Heil");
  }
}

// A valid PDF of about 1.3 MB whose one object stream inflates to 1.28 GB, as a hostile document
// would: rewriting its information in full would take gigabytes.
std::string InflatingPdf() {
  std::string stream;
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  const std::string spaces(1 << 20, ' ');
  char out[1 << 16];
  const auto feed = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      stream.append(out, sizeof out - z.avail_out);
    } while (z.avail_in > 0 || (flush == Z_FINISH && z.avail_out == 0));
  };
  feed("5 0 [", Z_NO_FLUSH);  // object 5 at offset 0 of the objects, which begin after "5 0 "
  for (int i = 0; i < 1280; ++i) feed(spaces, Z_NO_FLUSH);
  feed("]", Z_FINISH);
  deflateEnd(&z);

  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> at(7, 0);
  const auto object = [&](int n, const std::string& body) {
    at[n] = pdf.size();
    pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  object(4, "<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length " +
                std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
  // The cross-reference stream: type, offset or object stream, generation or index.
  std::string xref;
  const auto entry = [&](int type, std::uint32_t field, std::uint16_t index) {
    xref += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) xref += static_cast<char>(field >> shift);
    xref += static_cast<char>(index >> 8);
    xref += static_cast<char>(index);
  };
  at[6] = pdf.size();
  entry(0, 0, 0xFFFF);
  for (int n = 1; n <= 4; ++n) entry(1, static_cast<std::uint32_t>(at[n]), 0);
  entry(2, 4, 0);
  entry(1, static_cast<std::uint32_t>(at[6]), 0);
  pdf += "6 0 obj\n<< /Type /XRef /Size 7 /Root 1 0 R /W [1 4 2] /Length " +
         std::to_string(xref.size()) + " >>\nstream\n" + xref + "\nendstream\nendobj\n";
  pdf += "startxref\n" + std::to_string(at[6]) + "\n%%EOF\n";
  return pdf;
}

// The document-information step is bounded in memory and in time: beyond either the job is
// delivered as it came, with a warning, and never handed back to CUPS to be tried again (which
// failed the same way every time, until CUPS dropped the job).
TEST(Backend, PdfInfoBeyondItsBoundsWritesTheJobAsItCame) {
  REQUIRE_ROOT();
  struct Case {
    const char* name;
    std::string pdf;
    std::vector<std::string> env;
    const char* warning;
  };
  const Case cases[] = {
      {"an object stream that inflates past the memory bound", InflatingPdf(), {}, "WARNING: "},
      {"a rewrite that takes longer than its time",
       PdfJob(),
       {"TARVELO_BACKEND_INFO_SECONDS=0"},
       "longer than 0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spool spool;
    spool.extraEnv = c.env;
    Result r = spool.Print(user->name, "Gross", c.pdf);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    auto files = Entries(spool.userDir(user->name));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(ReadFile(files[0]) == c.pdf) << "the job as it came";
  }
}

// The rewritten copy lies in the user's own folder: a shared temporary folder (here one that
// takes nothing) plays no part.
TEST(Backend, PdfInfoCopyStaysOutOfTheSharedTemporaryFolder) {
  REQUIRE_ROOT();
  const std::string pdf = PdfJob();
  Spool spool;
  Result r = RunProgram(
      "/usr/bin/unshare",
      {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
       // A read-only /tmp; the spool root and the backend's folder, where they lie below /tmp
       // (a checkout there), are carried over into it.
       "set -e; s=$1; b=$2; shift 2; mount --bind /tmp /mnt; "
       "mount -t tmpfs -o size=16k tarvelo-test /tmp; "
       "for c in \"$s\" \"$b\"; do case $c in /tmp/*) mkdir -p \"$c\"; "
       "mount --bind \"/mnt${c#/tmp}\" \"$c\";; esac; done; "
       "mount -o remount,ro /tmp; exec \"$@\"",
       "sh", spool.common().string(), fs::path(TARVELO_BACKEND_PROGRAM).parent_path().string(),
       TARVELO_BACKEND_PROGRAM, "7", user->name, "Eigen", "1", ""},
      spool.Env(), [&](int fd) { WriteAll(fd, pdf); });
  if (r.exitCode != 0 && r.err.find("mount") != std::string::npos) {
    GTEST_SKIP() << "no private mount here: " << r.err;
  }
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto files = Entries(spool.userDir(user->name));
  ASSERT_EQ(files.size(), 1u);
  auto properties = ConvertedProperties(files[0]);
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->title, "Eigen");
}

// A fault after the job got its name (here the folder's sync) must not ask CUPS for a retry: the
// retry would land a second copy. An unreadable PDF reports its warning before the name.
TEST(Backend, FaultAfterTheNameDeliversExactlyOneJob) {
  REQUIRE_ROOT();
  for (const std::string data : {"%!PS\n", "%PDF-1.7\nthis is no PDF body\n%%EOF\n"}) {
    for (const auto& way : kWritingWays) {
      SCOPED_TRACE((way.empty() ? "unnamed file" : way[0]) + ": " + data.substr(0, 4));
      Spool spool;
      spool.extraEnv = way;
      spool.extraEnv.push_back("TARVELO_BACKEND_FAIL_AFTER_NAME=1");
      Result r = spool.Print(user->name, "Einmal", data);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(r.err.find("WARNING: "), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("ERROR: "), std::string::npos) << r.err;
      auto files = Entries(spool.userDir(user->name));
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(files[0].filename().string().ends_with("Einmal.ps")) << files[0];
    }
  }
}

// The children of pid whose effective user is uid.
std::vector<pid_t> ChildrenOf(pid_t pid, uid_t uid) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(e.path() / "status");
    pid_t ppid = -1;
    long euid = -1;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0) ppid = std::stoi(line.substr(5));
      if (line.rfind("Uid:", 0) == 0) {
        long r;
        std::sscanf(line.c_str() + 4, "%ld %ld", &r, &euid);
      }
    }
    if (ppid == pid && euid == static_cast<long>(uid)) found.push_back(std::stoi(name));
  }
  return found;
}

// The printing user stops the process that writes as them: the root side ends it within its
// bound, the job is kept for a retry, and the next job goes through.
TEST(Backend, StoppedUserSideIsEndedAndTheNextJobGoesThrough) {
  REQUIRE_ROOT();
  for (const auto& way : kWritingWays) {
    SCOPED_TRACE(way.empty() ? "unnamed file" : way[0]);
    Spool spool;
    spool.extraEnv = way;
    spool.extraEnv.push_back("TARVELO_BACKEND_STALL_SECONDS=1");
    pid_t writer = -1;
    auto started = std::chrono::steady_clock::now();
    Result r = RunBackend({"tarvelo", "7", user->name, "Angehalten", "1", ""}, spool.Env(),
                          [&](int fd, pid_t backend) {
                            WriteAll(fd, "%!PS\n% first part\n");
                            PollUntil(
                                [&] {
                                  auto found = ChildrenOf(backend, user->uid);
                                  if (found.size() == 1) writer = found[0];
                                  return writer > 0;
                                },
                                std::chrono::seconds(5));
                            ASSERT_GT(writer, 0) << "no process writes as the user";
                            // As the user may: the process is theirs.
                            ASSERT_EQ(kill(writer, SIGSTOP), 0);
                            started = std::chrono::steady_clock::now();
                            // More than the pipes hold.
                            WriteWhileRead(fd, std::string(1 << 20, '%'));
                          });
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exitCode, kRetryJob) << r.err;
    EXPECT_NE(r.err.find("no progress"), std::string::npos) << r.err;
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_NE(kill(writer, 0), 0) << "the stopped process still exists";
    EXPECT_TRUE(Entries(spool.userDir(user->name)).empty());

    r = spool.Print(user->name, "Danach", "%!PS\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Entries(spool.userDir(user->name)).size(), 1u);
  }
}

// The package's prerm ends what still runs from the installation, by the program each process
// runs (held by a pidfd while it is read), and nothing else.
TEST(SetupProgram, EndProgramsEndsWhatRunsFromTheInstallationOnly) {
  TempDir install, other;
  fs::copy_file("/bin/sleep", install.path() / "tarvelo");
  fs::copy_file("/bin/sleep", other.path() / "tarvelo");
  const auto start = [](const fs::path& program) {
    pid_t pid = 0;
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("300"), nullptr};
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
  };
  const pid_t inside = start(install.path() / "tarvelo");
  const pid_t outside = start(other.path() / "tarvelo");
  // Once each runs its program (not still the test's image).
  for (pid_t pid : {inside, outside}) {
    EXPECT_TRUE(PollUntil(
        [&] {
          return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() == "tarvelo";
        },
        std::chrono::seconds(5)));
  }
  Result r = RunSetup({"end-programs", install.path().string() + "/"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  int status = 0;
  EXPECT_EQ(waitpid(inside, &status, WNOHANG), inside) << "reaped: it was ended and awaited";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(waitpid(outside, &status, WNOHANG), 0) << "a program of another folder runs on";
  kill(outside, SIGKILL);
  waitpid(outside, &status, 0);
}

// The package reads the namespace as the programs do (section and key in any case, blanks around
// them and the value, CR LF, a byte-order mark) and refuses one that cannot name a folder.
TEST(SetupProgram, NamespaceIsReadAsTheProgramsReadIt) {
  TempDir install;
  fs::create_directory(install.path() / "res");
  const fs::path ini = install.path() / "res" / "global.ini";
  struct Case {
    std::optional<std::string> file;
    int exitCode;
    std::string out;
  } cases[] = {
      {"[settings]\r\nnamespace=standard\r\n", 0, "standard\n"},
      {"\xEF\xBB\xBF[Settings]\n  NameSpace =  Mein Name \t\n", 0, "Mein Name\n"},
      {"[other]\nnamespace=x\n[settings]\nfoo=1\nnamespace=y\nnamespace=z\n", 0, "y\n"},
      {"namespace=ohne Abschnitt\n", 1, ""},
      {"[settings]\nnamespace=\n", 1, ""},
      {std::nullopt, 1, ""},
      {"[settings]\nnamespace=a/b\n", 1, ""},
      {"[settings]\nnamespace=a\\b\n", 1, ""},
      {"[settings]\nnamespace=..\n", 1, ""},
      {"[settings]\nnamespace=a\x01z\n", 1, ""},
      {"[settings]\nnamespace=" + std::string(256, 'n') + "\n", 1, ""},
      {"[settings]\nnamespace=" + std::string(255, 'n') + "\n", 0, std::string(255, 'n') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.value_or("(no file)"));
    fs::remove(ini);
    if (c.file) WriteFile(ini, *c.file);
    Result r = RunSetup({"namespace", install.path().string()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find(ini.string()), std::string::npos) << r.err;
    }
  }
}

// The levels as the package makes them: new ones, and those of an earlier installation (01777),
// become root's with 0755; a level that is a link, no folder or another's is refused and nothing
// outside the spool tree changes.
TEST(SetupProgram, LevelsAreMadeOrConvertedWithoutFollowingLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, as the package's scripts run it";
  struct Case {
    const char* what;
    void (*plant)(const fs::path& top, const fs::path& outside);
    bool made;
  } cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}, true},
      {"an earlier installation's 01777 levels",
       [](const fs::path& top, const fs::path&) {
         fs::create_directories(top / "ns" / "someone");
         fs::permissions(top, fs::perms(01777));
         fs::permissions(top / "ns", fs::perms(01777));
       },
       true},
      {"a link where the namespace level belongs",
       [](const fs::path& top, const fs::path& outside) {
         fs::create_directory(top);
         fs::permissions(top, fs::perms(01777));
         fs::create_directory_symlink(outside, top / "ns");
       },
       false},
      {"a link where the spool root belongs",
       [](const fs::path& top, const fs::path& outside) {
         fs::create_directory_symlink(outside, top);
       },
       false},
      {"a file where the namespace level belongs",
       [](const fs::path& top, const fs::path&) {
         fs::create_directory(top);
         WriteFile(top / "ns", "");
       },
       false},
      {"a namespace level of another owner",
       [](const fs::path& top, const fs::path&) {
         fs::create_directories(top / "ns");
         ASSERT_EQ(chown((top / "ns").c_str(), 65534, 65534), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir common;
    const fs::path top = common.path() / "tarvelo", outside = common.path() / "outside";
    fs::create_directory(outside);
    fs::permissions(outside, fs::perms(0755));
    c.plant(top, outside);
    Result r = RunSetup({"levels", common.path().string(), "ns"});
    EXPECT_EQ(Stat(outside).st_mode & 07777, 0755u);
    EXPECT_TRUE(Entries(outside).empty());
    if (!c.made) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err.rfind("tarvelo: ", 0), 0u) << r.err;
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const fs::path& level : {top, top / "ns"}) {
      struct stat st = Stat(level);
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << level;
      EXPECT_EQ(st.st_uid, 0u) << level;
      EXPECT_EQ(st.st_mode & 07777, 0755u) << level;
    }
  }
}

// Run by a user other than root (a private installation, the tests without root), the setup makes
// levels of that user's own, and refuses a level of root's as it refuses any other owner's.
TEST(SetupProgram, LevelsOfAnotherUserThanRootAreThatUsersOwn) {
  REQUIRE_ROOT();
  TempDir common;
  ASSERT_EQ(chown(common.path().c_str(), user->uid, user->gid), 0);
  auto asUser = [&](const std::string& ns) {
    return RunProgram(
        "/usr/bin/setpriv",
        {"setpriv", "--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid),
         "--clear-groups", TARVELO_SETUP_PROGRAM, "levels", common.path().string(), ns},
        {}, [](int) {});
  };
  Result r = asUser("ns");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const fs::path& level : {common.path() / "tarvelo", common.path() / "tarvelo" / "ns"}) {
    struct stat st = Stat(level);
    EXPECT_EQ(st.st_uid, user->uid) << level;
    EXPECT_EQ(st.st_mode & 07777, 0755u) << level;
  }
  fs::create_directory(common.path() / "tarvelo" / "root's");
  ASSERT_EQ(chown((common.path() / "tarvelo" / "root's").c_str(), 0, 0), 0);
  r = asUser("root's");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not to user id " + std::to_string(user->uid)), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarvelo::test
