#pragma once
// Driving the real programs from a test: a temporary installation, child processes, and the
// message boxes they show (read through the TARVELO_BOX_LOG file that both desktop backends write,
// confirmed like a user would: Windows by pressing the box's OK button, Linux through the X
// server with xdotool).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace tarvelo::test {

using Env = std::vector<std::pair<std::string, std::string>>;

// What an installation has as its Ghostscript, gs/gs8.70/bin/gswin32c.exe.
enum class Ghostscript {
  Real,        // Linux: a link to the system's gs, as the build makes it; Windows: Forwarding
  Forwarding,  // the system's gs run as 8.70 runs regarding SAFER (unrestricted unless the command
               // line asks for it); on Windows a Windows program that hands its arguments, paths
               // turned into Linux paths, to the Linux gs and ends with its exit code
  Recording,   // records its arguments and ends with a chosen exit code (see below)
  None,        // no Ghostscript at all
};

// Whether a test installation starts with its spool levels (<common data>/tarvelo/<namespace>),
// as an installed system has them, or without, as before the package or installer made them.
enum class SpoolLevels { Made, Missing };

// A fresh installation tree in a temporary folder (named folderName): copies of tarvelo and
// tarvelohelper (with their platform suffix), Ghostscript::Real, res/global.ini naming a namespace
// unique to this installation, its spool levels (see MakeSpoolLevels), and (on Linux) private
// common-data, config and home folders passed through the environment. On Windows the unique
// namespace keeps the spool and settings folders apart from other tests'; they are removed at the
// end.
class Installation {
 public:
  explicit Installation(const std::string& folderName = "install",
                        SpoolLevels levels = SpoolLevels::Made);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path res() const { return dir_ / "res"; }
  std::filesystem::path converter() const;  // dir/tarvelo(.exe)
  std::filesystem::path watcher() const;    // dir/tarvelohelper(.exe)
  const std::u16string& ns() const { return ns_; }

  // Replaces the installation's Ghostscript.
  void UseGhostscript(Ghostscript kind);
  std::filesystem::path ghostscript() const;  // dir/gs/gs8.70/bin/gswin32c.exe
  // Ghostscript::Recording: the exit code of its next runs, and the arguments of its last run
  // (UTF-8, without the program), nothing when it has not run.
  void SetGhostscriptExitCode(int code);
  std::optional<std::vector<std::string>> RecordedGhostscriptArguments() const;

  // res/global.ini with the given content (e.g. "[settings]\r\nnamespace=\r\n"), or none at all.
  void WriteGlobalIni(const std::string& content);
  void RemoveGlobalIni();

  // The spool levels, which the programs never make, made as the package makes them: on Linux by
  // the built `tarvelo-setup levels` (root's, 0755, when the tests run as root; else the test
  // user's own, a private tree); on Windows by the test support itself (inheriting ProgramData's
  // ACL). Throws when they cannot be made.
  void MakeSpoolLevels() const;

  // The folders as the programs compose them (ending in the separator).
  std::filesystem::path spoolDir() const;
  std::filesystem::path settingsDir() const;

  // Environment for the programs (Linux: TARVELO_COMMON_APPDATA, XDG_CONFIG_HOME, HOME,
  // QT_QPA_PLATFORM=xcb; both: TARVELO_BOX_LOG, TARVELO_WATCH_LOG).
  Env env() const;
  std::filesystem::path boxLog() const;
  // Each watch that a program started with env() arms: "<process id>\t<folder>" per line.
  std::filesystem::path watchLog() const;

 private:
  TempDir temp_;
  std::filesystem::path dir_;
  std::u16string ns_;
  std::u16string commonAppData_;
  std::u16string appData_;
  Env env_;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with args in workDir with env added to the test's own environment.
  bool Start(const std::filesystem::path& program, const std::vector<std::u16string>& args,
             const Env& env, const std::filesystem::path& workDir);
  bool Running();
  // The exit code once the child has ended within the time-out, else nothing.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  void Kill();
  // The child's process id (0 before it was started).
  long Pid() const;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

struct Box {
  std::string caption;  // UTF-8
  std::string kind;     // "info" or "error"
  std::string text;     // UTF-8
};

// The boxes shown so far, in order (from the installation's box log).
std::vector<Box> Boxes(const Installation& inst);
// Waits until at least count boxes have been shown.
std::optional<Box> WaitForBox(const Installation& inst, size_t count,
                              std::chrono::milliseconds timeout);
// Presses OK on the open box of owner captioned caption, as a user would; true when one was
// found. Only owner's: tests that run side by side on one display (or one Wine desktop) must not
// press each other's boxes.
bool ConfirmBox(const ChildProcess& owner, const std::string& caption,
                std::chrono::milliseconds timeout);

}  // namespace tarvelo::test
