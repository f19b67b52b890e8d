#pragma once
// Test support: running a program of this build and waiting for it.
#include <windows.h>

#include <optional>
#include <string>

#include "win32/handles.h"

namespace testing_support {

// Runs the command line and waits; the exit code, or nothing when the
// process could not start or had to be killed after the timeout.
std::optional<DWORD> RunProgram(const std::string& commandLine, DWORD timeoutMs = 60000);

// Waits for a process just started (its handles become this call's to
// close); the exit code, or nothing when it had to be killed after the
// timeout.
std::optional<DWORD> WaitForProgram(const PROCESS_INFORMATION& started, DWORD timeoutMs);

// Copies a file, creating the target's folder level (one level only).
bool CopyInto(const std::string& source, const std::string& target);

// A named mutex as a program of another account holds it: its security
// descriptor grants nobody anything (an empty access list), so this
// account's programs cannot open it. Invalid when it cannot be made.
win32::KernelHandle MutexOfAnotherAccount(const char* name);

}  // namespace testing_support
