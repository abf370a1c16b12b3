#pragma once
// Starting the real converter in a test installation and looking at its spool folder.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Programs.h"

namespace tarvelo::test {

// Wine starts programs slowly; every wait for the converter allows this much.
inline constexpr std::chrono::seconds kProgramWait{30};

inline constexpr char kNamespaceMessage[] =
    "spoolvane.exe: Beim Einlesen der Datei \"res\\global.ini\" ist ein Fehler aufgetreten.";

// Started as the watcher starts it: from the installation folder, without arguments.
bool StartConverter(ChildProcess& child, const Installation& inst);

// A copy of the real converter beside the installation's converter, which is replaced by the
// recorder: the converters that the copy starts note their start (pid, time, working folder) in
// starts.log in the installation folder. Returns the copy, to be started like StartConverter does.
std::filesystem::path ConverterBesideTheRecorder(const Installation& inst);
// The working folders of the recorded starts, in order.
std::vector<std::filesystem::path> RecordedStarts(const Installation& inst);

// Starts the converter of inst with env and confirms its save dialog as a user would; true once
// confirmed.
bool ConvertWith(ChildProcess& conv, const Installation& inst, const Env& env);
// The converter's settings file, and its savepath set to value as it stands.
std::filesystem::path SettingsFile(const Installation& inst);
void StoreSavePath(const Installation& inst, const std::u16string& value);
// Remembers folder as the one the save dialog opens in (the settings' savepath).
void SaveInto(const Installation& inst, const std::filesystem::path& folder);
// Creates the spool folder as the printing component makes it (private to the user).
void MakeSpoolFolder(const Installation& inst);
// Creates the spool folder and a small PostScript job under each name.
void PutJobs(const Installation& inst, const std::vector<std::string>& names);

// The command lines of the processes whose command line holds text, as the build machine sees
// them (Wine's processes included).
std::vector<std::string> ProcessesMentioning(const std::string& text);
// The Ghostscripts the converters started on jobs of this spool folder. On Windows the program the
// converter started (the Ghostscript that forwards to the Linux one).
std::vector<std::string> GhostscriptsOf(const std::filesystem::path& spoolDir);
// On Windows, ends the Linux Ghostscripts that forwarders handed jobs of this spool folder to:
// they lie outside Wine, out of any job object's reach. Nothing on Linux.
void EndForwardedGhostscripts(const std::filesystem::path& spoolDir);

// The names of the files in dir (empty when dir does not exist).
std::set<std::string> FileNames(const std::filesystem::path& dir);

}  // namespace tarvelo::test
