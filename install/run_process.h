#pragma once
// Starts a program as a separate process, optionally waits for it, and gives
// its exit code. Shared by the update client and the launcher.
#include <windows.h>

#include <string>

namespace install {

// What RunProcess gives when the process could not be created. The callers
// read it as a failed installation: a launch that never started must not pass
// for success or for a program that is still running (STILL_ACTIVE, 259).
inline constexpr DWORD kProcessNotStarted = 0xFFFFFFFF;

// Runs `commandLine` detached from any console, shown without activation at
// position 1,1. With `wait`, waits without a time limit, handling the calling
// thread's messages meanwhile (a WM_QUIT is put back): a program that sends
// to every window waits for ours to answer. Without `wait` the exit code is
// normally STILL_ACTIVE.
//
// `programPath` is the program's full path ("X:\..." or "\\..."), the one
// program that can start: an unquoted line such as
// "C:\Program Files\x\setup.exe /L:..." would otherwise be searched blank by
// blank and could start C:\Program.exe, and a name alone would be looked for
// in the current folder and along the search path. Any other path (empty,
// a bare name, "\Install\x.exe", "C:x.exe") starts nothing
// (ERROR_BAD_PATHNAME). The program still receives `commandLine` byte for
// byte, its first word being the name it knows itself by. The file is held
// against writing and deletion until the process has started; one that
// cannot be held (another program is writing it) is not started.
//
// `startError`, when given, receives the system's reason the program could
// not start, or ERROR_SUCCESS when it started: a result of -1 is then the
// program's own.
DWORD RunProcess(const std::string& commandLine, bool wait, const std::string& programPath,
                 DWORD* startError = nullptr);

}  // namespace install
