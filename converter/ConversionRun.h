#pragma once
// The parts of the conversion run that are pure text: the file name offered in the save dialog
// and the Ghostscript command line.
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
// user's files.
TCommandLine GhostscriptCommandLine(const std::u16string& installDir,
                                    const std::u16string& chosenPath,
                                    const std::u16string& claimedFile);

}  // namespace tarvelo
