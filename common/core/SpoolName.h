#pragma once
// The spool protocol: the names of the files in a user's spool folder, shared by the printing
// components that write jobs (CUPS backend, port monitor), the programs that claim and convert
// them, and the scripts (scripts/lib.sh reads kPrefixLength from here). Pure text: no file is
// touched. The writers work in UTF-8, the programs in UTF-16.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::spool {

// Every job file's name begins with this many ASCII characters; the converter drops them to get
// the document's title.
inline constexpr std::size_t kPrefixLength = 15;

// The longest file name the file systems take, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;

// A job waiting for a converter, and one a converter has claimed by renaming it.
inline constexpr std::u16string_view kJobExtension = u".ps";
inline constexpr std::u16string_view kClaimedExtension = u".tmp";

// Ten digits of the UTC time in seconds and five of the job id; attempt > 0 shifts the job-id part
// so that a name already taken gets another prefix.
std::string JobPrefix(std::uint64_t utcSeconds, std::uint64_t jobId, unsigned attempt);

// The title as a file-name part: valid UTF-8 only (each invalid byte becomes "_"); control
// characters (C0, DEL, C1) and the characters no Windows file name may hold (\ / : * ? " < > |)
// become "_", so one name serves both platforms; cut at a character boundary so that the prefix,
// the title and the claim's ".tmp" fit kMaxNameBytes.
std::string SafeTitle(std::string_view title);

// prefix + SafeTitle(title) + ".ps"
std::string JobFileName(std::string_view prefix, std::string_view title);

// The title of a job whose client named it with nothing and whose document has no title either.
inline constexpr std::string_view kDefaultTitle = "Dokument";

// The title a job goes by (the PDF's Title; its job name is made from it), in UTF-8: what the
// client called the job, else the document's own title (a PostScript %%Title, a PDF's /Title),
// else kDefaultTitle. A path (absolute, a drive's, a share's, a file URL) is cut to its last part
// and a file name loses its extension; what is then empty, blank, a bare number, "(stdin)",
// "stdin" or "-" says nothing of the document.
std::string DocumentTitle(std::string_view clientTitle, std::string_view ownTitle);

// The title as the job name holds it: the converter cuts the last extension off the name's
// title for the PDF's name, so a title with a "." of its own gets ".pdf" for that cut and keeps
// all of itself ("Preisliste 2.0" becomes "Preisliste 2.0.pdf").
std::string TitleForName(std::string_view title);

// The name a job is written under before it gets its job name: hidden, and neither a job nor a
// claimed job, so that no converter takes it half written. writer tells apart the writers of one
// job (the writing process, or a count of the writer's own).
std::string HiddenJobName(std::uint64_t jobId, std::uint64_t writer);

// The name an entry that squats a user's folder is moved aside to, beside it in the namespace
// level: ".<name>.moved-<utc seconds>-<n>". A leading "." is no user's name, so the moved entry
// is never taken for a user's folder.
std::string MovedAsideName(std::string_view name, std::uint64_t utcSeconds, unsigned n);

// How often a writer makes another name when the one it made is taken. Jobs of one second with
// the same title and neighbouring job ids share prefixes, so a burst of them needs as many tries.
inline constexpr unsigned kNameAttempts = 1000;

// How many names a claim or a give-back tries: the two digits of its mark (ClaimedName).
inline constexpr unsigned kClaimNameAttempts = 100;

enum class NameTry { Done, Taken, Failed };

// Calls tryName(attempt) for attempt 0, 1, ... until it answers other than Taken, at most
// attempts times. True when a name was done.
template <typename TryName>
bool TryFreeNames(TryName tryName, unsigned attempts = kNameAttempts) {
  for (unsigned attempt = 0; attempt < attempts; ++attempt) {
    const NameTry result = tryName(attempt);
    if (result != NameTry::Taken) return result == NameTry::Done;
  }
  return false;
}

// A file name (or path) ending in ".ps", in any case: a job no converter has claimed.
bool IsJobName(std::u16string_view name);
// A file name (or path) ending in ".tmp", in any case: a claimed job.
bool IsClaimedJobName(std::u16string_view name);

// The job's path with everything from the last "." of its name on replaced by ".tmp". attempt > 0
// gives another name for a claim whose first name is taken: the 13th to 15th characters of the
// name (the end of the prefix, which the proposed PDF name drops) become "~" and two digits, so
// the title, and with it the proposed name, stays the same. A name of fewer than kPrefixLength
// characters gets them before its extension instead.
std::u16string ClaimedName(const std::u16string& jobFile, unsigned attempt = 0);
// A claimed job's path given its job name back: its ".tmp" replaced by ".ps", the same way round
// a taken name.
std::u16string ReturnedName(const std::u16string& claimedFile, unsigned attempt = 0);
// A claimed job that cannot be deleted goes aside under this name: it ends in neither ".ps" nor
// ".tmp", so no converter lists it or gives it back.
std::u16string DiscardedName(const std::u16string& claimedFile);

}  // namespace tarvelo::spool

namespace tarvelo {

// A namespace that can name one folder level of the spool tree: not empty, not "." or "..", no
// "/", "\\" or control characters, at most kMaxNameBytes in UTF-8. Anything else would let the
// namespace leave or span the spool tree, so every reader (the programs and both printing
// components) refuses it.
bool IsUsableNamespace(const std::u16string& ns);

}  // namespace tarvelo
