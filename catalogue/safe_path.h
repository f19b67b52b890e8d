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

// True when `key` names a file below `directory`: it starts with the
// directory, compared as the catalogue compares names (case folded), and
// "\". A catalogue may list any key under any section; one that is not
// bound to its section's folder could name a file the set never meant to
// touch (a key "maker.key" under [Install_], or another set's folder).
bool IsKeyInDirectory(std::string_view key, std::string_view directory);

// A key of `directory`'s section that is safe and bound to the directory;
// anything else is reported (a key outside its folder with the folder
// named) and refused.
bool AcceptKey(const std::string& key, const std::string& directory,
               const UnsafePathReport& report);

// A directory of the set that names the installation's own folders (the
// directory map's "[Install_]"): used only when it is the set's folder
// ("Install_") or lies below it, compared as the catalogue compares names.
// Any other ("Cadrelle", the client's own folder, where a library dropped
// beside the program would be loaded by every later run of it) is not the
// set's to fetch, expand or copy.
bool IsDirectoryOfSet(std::string_view directory, std::string_view setFolder);

// IsDirectoryOfSet, with anything else reported (the directory and the
// folder it should lie in) and refused.
bool AcceptSetDirectory(const std::string& directory, const std::string& setFolder,
                        const UnsafePathReport& report);

// One folder name, as a language given on the command line must be: a safe
// path without "\" or "/". Anything else ("..", "..\x", "C:x") could make
// a library path lead out of the program's folder.
bool IsSingleFolderName(std::string_view name);

}  // namespace catalogue
