#pragma once
// The parts of the conversion run that need no window: the file name offered in the save dialog,
// the Ghostscript command line, and what a failed run may remove.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/CommandLine.h"

namespace tarvelo {

// The name offered for the PDF: the claimed file's name without the printing component's
// 15-character prefix, its last two extensions replaced by ".pdf", and every "Microsoft Word - "
// (any case) removed in one left-to-right pass. Counts UTF-16 code units.
std::u16string ProposedFileName(const std::u16string& claimedFile);

// Ghostscript turning the claimed file into the chosen PDF. installDir ends in a separator.
// Every "%" of the chosen path is doubled (Ghostscript reads "%" there as a page-number format),
// and the job runs with -dSAFER: a print job is a PostScript program and must not reach the
// user's files. After the fixed arguments, -dAutoRotatePages=/PageByPage gives a landscape page
// its rotation back, which /prepress turns off: without it such a page shows sideways.
TCommandLine GhostscriptCommandLine(const std::u16string& installDir,
                                    const std::u16string& chosenPath,
                                    const std::u16string& claimedFile);

// The chosen path as it was before Ghostscript ran. A failed or stopped run leaves no part of a
// PDF there: whatever lies there afterwards is removed, unless it is the very file from before,
// untouched (Ghostscript never started or never opened it), which the user still has.
class TOutputBefore {
 public:
  explicit TOutputBefore(const std::u16string& path);
  void RemoveWhatTheRunLeft() const;

 private:
  struct Stamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const Stamp&) const = default;
  };
  static Stamp Of(const std::filesystem::path& path);

  std::filesystem::path path_;
  Stamp before_;
};

}  // namespace tarvelo
