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

// The folders the clean-up program may be started from, compared without
// case: the work folder's "install\" and, when there is one,
// `installationFolder` (a checked installation folder, without trailing
// backslash) + "\install\". Any other setup folder, and above all one formed
// from an empty folder ("install\", "\Install\"), names a place that any
// user may have made, and the program would run elevated.
bool IsCleanUpProgramFolder(const std::string& setupFolder, const std::string& workFolder,
                            const std::string& installationFolder);

}  // namespace install
