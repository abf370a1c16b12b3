#pragma once
// Classic INI files through the platform's INI service (Windows: the private-profile calls;
// Linux: our own module with the same contract and an atomic write).
#include <string>

namespace tarvelo {

class TIniFile {
 public:
  // Only records the path; a missing file is no error.
  explicit TIniFile(std::u16string fileName);

  // The stored value, or def when the file, section or key is missing; at most 2047 code units.
  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& def) const;

  // Creates file, section and key when missing and keeps every other line. On failure raises
  // Exception("In <file> kann nicht geschrieben werden").
  void WriteString(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value);

  const std::u16string& FileName() const { return fileName_; }

 private:
  std::u16string fileName_;
};

inline constexpr size_t kIniValueMax = 2047;

}  // namespace tarvelo
