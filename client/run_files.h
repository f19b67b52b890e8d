#pragma once
// Whole-file reads and replacements for the run's catalogues and copy log.
#include <optional>
#include <string>

namespace client {

// The bytes of a file; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces `path` with `bytes` so that a reader (or a run killed at any
// moment) finds either the old file or the new one, never a part: the bytes
// go to `path` + ".new" beside it, reach the disk, and then take its place.
// False (with the system's code in `error`) when any step failed; the old
// file is then untouched.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned long& error);

}  // namespace client
