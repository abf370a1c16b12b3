/*
 * Builds a throwaway installation in a temporary folder and reads back what the programs leave
 * behind. The environment from env() ties a started program to its installation: it names the log
 * files, and Boxes and WaitForBox parse the box log. The installation's namespace goes both into
 * global.ini and into the spool and settings paths composed here, so that test and programs mean
 * the same folders. The destructor removes the folders of that namespace.
 */
#include "Programs.h"

#include <random>
#include <sstream>

#include "ProgramsPlatform.h"
#include "core/Text.h"
#include "system/Settings.h"
#include "system/SpecialFolders.h"

namespace tarvelo::test {
namespace fs = std::filesystem;

namespace {

// Unique per installation, so that tests sharing the real per-user folders (Windows) never meet.
std::u16string UniqueNamespace() {
  std::random_device rd;
  std::ostringstream s;
  s << "test-" << std::hex << rd() << rd();
  return FromUtf8(s.str());
}

}  // namespace

void detail::PlaceFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A hard link shares its data with the build's program, so a test must replace the placed file,
  // never write into it. A failed link, for instance across file systems, leads to the copy, which
  // throws if it fails too.
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// temp_ is declared before dir_ and so exists when dir_ is composed from it. Going through
// std::u8string makes the name UTF-8 on Windows too, where a plain std::string would be read in
// the system's code page.
Installation::Installation(const std::string& folderName, SpoolLevels levels)
    : dir_(temp_.path() / fs::path(std::u8string(folderName.begin(), folderName.end()))),
      ns_(UniqueNamespace()) {
  // Creates dir_ along with res, so it comes before the programs and global.ini are placed.
  fs::create_directories(res());
  const fs::path bin = detail::BinDir();
  for (const char* name : {"tarvelo", "tarvelohelper"}) {
    const std::string file = std::string(name) + TARVELO_EXE_SUFFIX;
    detail::PlaceFile(bin / file, dir_ / file);
  }
#ifndef _WIN32
  // The watcher's boxes come from a program of their own.
  detail::PlaceFile(bin / "tarvelobox", dir_ / "tarvelobox");
#endif
  UseGhostscript(Ghostscript::Real);
  WriteGlobalIni("[settings]\r\nnamespace=" + ToUtf8(ns_) + "\r\n");
  detail::UserDirs dirs = detail::PrepareUserDirs(temp_.path());
  commonAppData_ = std::move(dirs.commonAppData);
  appData_ = std::move(dirs.appData);
  env_ = std::move(dirs.env);
  if (levels == SpoolLevels::Made) MakeSpoolLevels();
}

void Installation::MakeSpoolLevels() const {
  detail::MakeSpoolLevels(commonAppData_, ns_);
}

Installation::~Installation() {
  // On Windows these are the real per-user folders; on Linux they lie in the temporary folder.
  std::error_code ec;
  const std::u16string sep(1, static_cast<char16_t>(fs::path::preferred_separator));
  // Only the namespace's own folder goes; the tarvelo level above it may be shared with other
  // installations. Errors land in ec because a destructor must not throw.
  fs::remove_all(ToPath(commonAppData_ + sep + u"tarvelo" + sep + ns_), ec);
  fs::remove_all(ToPath(appData_ + sep + u"tarvelo" + sep + ns_), ec);
}

fs::path Installation::converter() const {
  return dir_ / ("tarvelo" TARVELO_EXE_SUFFIX);
}
fs::path Installation::watcher() const {
  return dir_ / ("tarvelohelper" TARVELO_EXE_SUFFIX);
}

fs::path Installation::ghostscript() const {
  return dir_ / "gs" / "gs8.70" / "bin" / "gswin32c.exe";
}

void Installation::UseGhostscript(Ghostscript kind) {
  // Windows refuses to delete a program while its process is still going away.
  std::error_code ec;
  // The comma makes the result depend on ec alone, not on the number of files removed: a missing
  // gs folder, as in the constructor, is no error and ends the wait at once.
  PollUntil([&] { return fs::remove_all(dir_ / "gs", ec), !ec; }, std::chrono::seconds(10));
  if (ec) throw fs::filesystem_error("cannot replace Ghostscript", dir_ / "gs", ec);
  if (kind == Ghostscript::None) return;
  fs::create_directories(ghostscript().parent_path());
  detail::PlaceGhostscript(kind, ghostscript());
}

void Installation::SetGhostscriptExitCode(int code) {
  // The file lies inside the gs folder, which UseGhostscript deletes, so choose the Ghostscript
  // first and set its exit code afterwards.
  WriteFile(ghostscript().parent_path() / "exit-code", std::to_string(code));
}

std::optional<std::vector<std::string>> Installation::RecordedGhostscriptArguments() const {
  const fs::path file = ghostscript().parent_path() / "arguments";
  if (!fs::exists(file)) return std::nullopt;
  std::vector<std::string> args;
  const std::string text = ReadFile(file);
  // For "-q\0a.ps\0" the first NUL is at 2 and gives "-q", the next, searched from 3, is at 7 and
  // gives "a.ps"; from 8 none is found and the loop ends.
  for (size_t pos = 0, end; (end = text.find('\0', pos)) != std::string::npos; pos = end + 1) {
    args.push_back(text.substr(pos, end - pos));
  }
  return args;
}

void Installation::WriteGlobalIni(const std::string& content) {
  WriteFile(res() / "global.ini", content);
}
void Installation::RemoveGlobalIni() {
  fs::remove(res() / "global.ini");
}

fs::path Installation::spoolDir() const {
  // The login name is the test process's own, so the path fits programs run as the same user.
  return ToPath(ComposeSpoolDir(commonAppData_, ns_, GetLoginName()));
}
fs::path Installation::settingsDir() const {
  return ToPath(ComposeSettingsDir(appData_, ns_));
}

fs::path Installation::boxLog() const {
  return temp_.path() / "boxes.log";
}
fs::path Installation::watchLog() const {
  return temp_.path() / "watches.log";
}

Env Installation::env() const {
  Env env = env_;
  env.emplace_back("TARVELO_BOX_LOG", ToUtf8(boxLog().u16string()));
  env.emplace_back("TARVELO_WATCH_LOG", ToUtf8(watchLog().u16string()));
  return env;
}

// One line per box, "<caption>\t<kind>\t<text>"; a line that does not start a record continues
// the text before it (a message may hold line breaks).
std::vector<Box> Boxes(const Installation& inst) {
  std::vector<Box> boxes;
  std::istringstream in(ReadFile(inst.boxLog()));
  std::string line;
  while (std::getline(in, line)) {
    const size_t t1 = line.find('\t');
    const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    // In "Setup\terror\tNo file" the tabs are at 5 and 11, so kind is "error". A line with fewer
    // than two tabs gets an empty kind and counts as continued text.
    const std::string kind = t2 == std::string::npos ? "" : line.substr(t1 + 1, t2 - t1 - 1);
    if (kind == "info" || kind == "error") {
      boxes.push_back(Box{line.substr(0, t1), kind, line.substr(t2 + 1)});
    } else if (!boxes.empty()) {
      boxes.back().text += "\n" + line;
    }
  }
  return boxes;
}

std::optional<Box> WaitForBox(const Installation& inst, size_t count,
                              std::chrono::milliseconds timeout) {
  std::vector<Box> boxes;
  // Each poll reads the whole log again, and boxes keeps the last reading. count starts at 1: for
  // 2 the second box is returned, even when more have been shown.
  if (!PollUntil([&] { return (boxes = Boxes(inst)).size() >= count; }, timeout)) {
    return std::nullopt;
  }
  return boxes[count - 1];
}

}  // namespace tarvelo::test
