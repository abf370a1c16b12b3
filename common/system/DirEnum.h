#pragma once
// The platform's directory enumeration, every entry admitted ("." and ".." included, as the
// platform delivers them). Backends: DirEnum_win.cpp, DirEnum_linux.cpp.
#include <functional>
#include <string>
#include <system_error>

namespace tarvelo {

// Calls fn for each entry of folder (which ends in a separator), in the platform's order;
// isFolder is true for folders, recognised without following symbolic links. Returns the
// system's error when the enumeration cannot be started. An error while it goes on ends it
// quietly.
[[nodiscard]] std::error_code EnumerateFolder(
    const std::u16string& folder,
    const std::function<void(const std::u16string& name, bool isFolder)>& fn);

}  // namespace tarvelo
