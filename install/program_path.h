#pragma once
// Which program paths the process runner accepts. The programs run elevated:
// a path that the system completes from the current drive, the current
// folder or the search path names whatever a user put there.
#include <string>

namespace install {

// "X:\..." (a drive letter, a colon, a backslash) or "\\..." (a network or
// device path). Not "X:name" (the drive's current folder), "\name" (the
// current drive's root) or a bare name.
inline bool IsAbsoluteProgramPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
    const char drive = path[0];
    return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  }
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

}  // namespace install
