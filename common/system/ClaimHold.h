#pragma once
// A claimed job (".tmp") held by its converter until it is done with it. The converters' turn no
// longer lasts as long as a conversion, so the next holder of the turn must tell claims that are
// being converted from claims whose converter ended: it gives back only those that nobody holds.
// The system lets go of a hold when its process dies. Backends: win32/ClaimHold_win.cpp (the file
// kept open without sharing deletion, so that no rename can take it), linux/ClaimHold_linux.cpp
// (an flock on the file).
#include <cstdint>
#include <string>
#include <system_error>

namespace tarvelo {

class TClaimHold {
 public:
  TClaimHold() = default;
  ~TClaimHold() { Release(); }
  TClaimHold(const TClaimHold&) = delete;
  TClaimHold& operator=(const TClaimHold&) = delete;

  // The system's error when the file cannot be held (gone, or held by someone else).
  [[nodiscard]] std::error_code Hold(const std::u16string& path);
  // Lets go.
  void Release();
  // The job is done with: deletes the file, else renames it to asideName, and lets go. While the
  // file goes it is still held where the system allows it (Linux), so that no holder of the turn
  // gives it back meanwhile; on Windows the hold forbids deletion to the holder too and is let go
  // just before. No error when nothing is left at path; else the deletion's.
  [[nodiscard]] std::error_code Dispose(const std::u16string& path,
                                        const std::u16string& asideName);

 private:
  intptr_t handle_ = -1;
};

// True when a converter holds the claimed file now.
bool IsClaimHeld(const std::u16string& path);

}  // namespace tarvelo
