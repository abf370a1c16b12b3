/*
 * Sets up and watches a real converter for the tests: jobs and settings are written into an
 * installation's folders, the program is started there, and its effects are read back from file
 * names and process lists. The helpers keep no state of their own, so whatever a run depends on
 * lies in the installation or the environment it is given.
 */
#include "ConverterRun.h"

#include <sstream>

#include "ConverterStarts.h"
#include "Ghostscript.h"
#include "ScreenUser.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "system/IniFile.h"
#include "system/SpecialFolders.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

bool StartConverter(ChildProcess& child, const Installation& inst) {
  return child.Start(inst.converter(), {}, inst.env(), inst.dir());
}

// Returns once Return is pressed, not once the PDF exists; the caller still has to wait for the
// result.
bool ConvertWith(ChildProcess& conv, const Installation& inst, const Env& env) {
  if (!conv.Start(inst.converter(), {}, env, inst.dir())) return false;
  auto dialog = WaitForShownWindow(OwnerOf(conv), kSaveDialogCaption, kProgramWait);
  return dialog && PressReturn(*dialog);
}

fs::path ConverterBesideTheRecorder(const Installation& inst) {
  const fs::path copy =
      inst.dir() / ("converter-under-test" + inst.converter().extension().string());
  // Moved rather than copied and removed: Windows refuses to remove a program that runs, and the
  // installation's converter is a link to the build's, which other tests may be running.
  fs::rename(inst.converter(), copy);
  // The rename has freed this name, which the copy needs: copy_file without options fails on an
  // existing target.
  fs::copy_file(RecorderProgram(), inst.converter());
  return copy;
}

std::vector<fs::path> RecordedStarts(const Installation& inst) {
  std::vector<fs::path> dirs;
  for (const ConverterStart& start : Starts(inst)) dirs.push_back(start.workDir);
  return dirs;
}

fs::path SettingsFile(const Installation& inst) {
  return inst.settingsDir() / "tarvelo.ini";
}

// Stores the value as given, so a test can also store a path without its separator.
void StoreSavePath(const Installation& inst, const std::u16string& value) {
  fs::create_directories(inst.settingsDir());
  TIniFile(ToU16(SettingsFile(inst))).WriteString(u"settings", u"savepath", value);
}

void SaveInto(const Installation& inst, const fs::path& folder) {
  StoreSavePath(inst, IncludeTrailingPathDelimiter(ToU16(folder)));
}

void MakeSpoolFolder(const Installation& inst) {
  fs::create_directories(inst.spoolDir());
  // Replacing the mode makes it owner-only whatever the umask left.
  fs::permissions(inst.spoolDir(), fs::perms::owner_all, fs::perm_options::replace);
}

void PutJobs(const Installation& inst, const std::vector<std::string>& names) {
  MakeSpoolFolder(inst);
  for (const auto& name : names) {
    WriteFile(inst.spoolDir() / name, "%!PS\n/Helvetica findfont 12 scalefont setfont\nshowpage\n");
  }
}

std::vector<std::string> ProcessesMentioning(const std::string& text) {
  const char* script =
      "for f in /proc/[0-9]*/cmdline; do [ \"$f\" = /proc/$$/cmdline ] && continue; "
      "tr '\\0' ' ' <\"$f\" 2>/dev/null | grep -qF -- \"$1\" && tr '\\0' ' ' <\"$f\" && echo; "
      "done; true";
  // The shell skips itself because its own command line holds the text. NULs between arguments
  // become blanks, so "gs", "-q" is searched as "gs -q ".
  std::vector<std::string> found;
  const auto out = RunLinuxTool({"sh", "-c", script, "sh", text});
  // No output reads the same as no match.
  if (!out) return found;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) found.push_back(line);
  }
  return found;
}

std::vector<std::string> GhostscriptsOf(const fs::path& spoolDir) {
  return ProcessesMentioning(ToUtf8(ToU16(spoolDir)));
}

void EndForwardedGhostscripts([[maybe_unused]] const fs::path& spoolDir) {
#ifdef _WIN32
  RunLinuxTool({"pkill", "-KILL", "-f", LinuxPath(spoolDir)});
#endif
}

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty set instead of throwing.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace tarvelo::test
