#pragma once
// Test support: a program started as a user who is not an administrator
// (the token's Administrators entry for denying only), as XP's Run entry
// starts the client at a standard user's logon. Wine keeps the restriction
// for the started process.
#include <windows.h>

#include <optional>
#include <string>

namespace testing_support {

// Runs the command line with this process's token less Administrators and
// waits; the exit code, or nothing when it could not start or was killed
// after the timeout.
std::optional<DWORD> RunProgramWithoutAdministrators(const std::string& commandLine,
                                                     DWORD timeoutMs = 60000);

}  // namespace testing_support
