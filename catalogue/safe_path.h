#pragma once
// Catalogue keys and directories come from the server and become paths under
// the work and install folders. One that could lead anywhere else must never
// be written or copied.
#include <functional>
#include <string>
#include <string_view>

namespace catalogue {

// True when the path stays inside whatever folder it is appended to. Refused:
// - the empty path, and any empty part (a leading or trailing "\", "\\");
// - a part made only of dots and blanks ("..", ".", ". ."; Windows drops
//   trailing dots and blanks, so ".. " means "..");
// - a drive letter or stream name (":"), wildcards ("*", "?"), and the other
//   characters Windows refuses in names ('"', "<", ">", "|");
// - control characters, NUL included (a NUL would cut the path short);
// - device names such as CON, NUL, COM1 or LPT1, with or without extension.
// Both "\" and "/" separate parts, as they do for Windows.
bool IsSafeRelativePath(std::string_view path);

// Told about every key or directory that was skipped as unsafe. The caller
// wires it to the event log; it may be empty.
using UnsafePathReport = std::function<void(const std::string& path)>;

// Calls `report` (when set) and returns false for an unsafe path.
bool AcceptPath(const std::string& path, const UnsafePathReport& report);

}  // namespace catalogue
