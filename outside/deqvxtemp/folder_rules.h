#pragma once
// Which folders the clean-up program may empty, decided on the text alone.
#include <string>

namespace cleanup {

// The folder argument of a command line: what follows the program's own
// path (given as `self`, matched without regard to case, so an unquoted
// path with blanks is passed over whole), or else what follows the first
// token. Surrounding blanks and one pair of quotes are dropped.
std::string FolderArgument(const std::string& line, const std::string& self);

// A resolved full path ("C:\...") that may be emptied: a folder below a
// drive's root whose upper-case text contains "DUVERUR". Device paths
// ("\\?\", "\\.\"), network paths and drive roots are refused.
bool MayEmpty(const std::string& fullPath);

}  // namespace cleanup
