#pragma once
// A job's document properties (its title and the printing user's name) for the converter's PDF:
// after a PostScript job's pages the monitor appends a DOCINFO pdfmark, which Ghostscript takes
// over the DSC title the driver wrote in its code page.
#include <windows.h>

#include <string>

namespace tarvelo::printer {

class JobProperties {
 public:
  void Start(std::u16string title, std::u16string author);
  // The job's first bytes tell whether it is PostScript.
  void Seen(const BYTE* data, DWORD bytes);
  // What to append after the job's data; empty when the job is no PostScript.
  std::string Tail() const;

 private:
  std::u16string title_;
  std::u16string author_;
  std::string head_;
};

// The account's full name where it has one, else its log-on name.
std::u16string FullNameOf(const std::wstring& logOnName);

}  // namespace tarvelo::printer
