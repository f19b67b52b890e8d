#pragma once
// A folder written into another program's command line. The lines are read
// word by word by some programs: a blank inside a path ("C:\Documents and
// Settings\All Users\...", where XP keeps the common data folder) would cut
// the path in two.
#include <string>

namespace install {

// The path as it is when it has no blank; else its short form when that has
// none (the folder must exist); else the path in double quotes, a trailing
// backslash doubled so that the quote still closes it for a C runtime's
// reading.
std::string CommandLinePath(const std::string& path);

// The rule without the file system: `shortForm` is what the system gave for
// the path's short form (empty when it gave nothing).
std::string CommandLinePath(const std::string& path, const std::string& shortForm);

}  // namespace install
