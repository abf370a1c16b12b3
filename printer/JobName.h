#pragma once
// Names of the job files the printing component (CUPS backend, port monitor) writes into a spool
// folder. Pure text functions on UTF-8: no file is touched here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::printer {

// The converter drops this many characters from the front of a job file's name to get the
// document's title, so every prefix is exactly this many ASCII characters.
inline constexpr std::size_t kPrefixLength = 15;

// The longest file name the file systems take, in bytes. The converter's claim turns ".ps" into
// ".tmp", so a name must leave room for that.
inline constexpr std::size_t kMaxNameBytes = 255;

// Ten digits of the UTC time in seconds and five of the job id; attempt > 0 shifts the job-id part
// so that a name already taken gets another prefix.
std::string JobPrefix(std::uint64_t utcSeconds, std::uint64_t jobId, unsigned attempt);

// The title as a file-name part: valid UTF-8 only (each invalid byte becomes "_"); control
// characters (C0, DEL, C1) and the characters no Windows file name may hold (\ / : * ? " < > |)
// become "_", so one name serves both platforms; cut at a character boundary so that a 15-character
// prefix, the title and ".tmp" fit kMaxNameBytes.
std::string SafeTitle(std::string_view title);

// prefix + SafeTitle(title) + ".ps"
std::string JobFileName(std::string_view prefix, std::string_view title);

}  // namespace tarvelo::printer
