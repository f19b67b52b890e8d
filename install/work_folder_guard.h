#pragma once
// The rules that keep the clean-up inside the client's own temporary tree.
#include <string>

namespace install {

// The clean-up program's argument: the work folder without its trailing
// backslash. Empty (no clean-up program run) when the folder is a drive's
// root or has no backslash beyond the drive: the program must never be
// pointed at a whole drive.
std::string CleanUpArgument(const std::string& workFolder);

// True when the folder (without its last character), in upper case,
// contains "DUVERUR": only then does the clean-up delete anything itself.
bool IsOwnTemporaryFolder(const std::string& workFolder);

}  // namespace install
