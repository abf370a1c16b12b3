#pragma once
// Internal to the system layer's lock backends: the file name a user lock is kept under.
#include <string>

namespace tarvelo {

// One plain file name for any lock name: bytes outside [A-Za-z0-9_.-], and a leading ".", are
// percent-encoded, so "/" or "\" can't reach another folder and "." or ".." can't name a folder.
// An overlong result keeps a readable start and ends in "~" and a 128-bit hash of the name ("~"
// never occurs in an encoded name, so the two forms can't collide).
std::string LockFileName(const std::string& name);

}  // namespace tarvelo
