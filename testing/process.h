#pragma once
// Test support: running a program of this build and waiting for it.
#include <windows.h>

#include <optional>
#include <string>

namespace testing_support {

// Runs the command line and waits; the exit code, or nothing when the
// process could not start or had to be killed after the timeout.
std::optional<DWORD> RunProgram(const std::string& commandLine, DWORD timeoutMs = 60000);

// Copies a file, creating the target's folder level (one level only).
bool CopyInto(const std::string& source, const std::string& target);

}  // namespace testing_support
