// wintdist.exe, our stand-in for the installer of the system's Internet
// library, which the launcher offers to run when that library is missing.
// It installs nothing: it records that it ran, with its command line and
// current folder, as one line in "wintdist.log" in the temporary folder, so
// that tests and demonstrations can see the launcher started it.
#include <windows.h>

#include <string>

#include "win32/files.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  char temp[MAX_PATH], current[MAX_PATH];
  DWORD n = ::GetTempPathA(MAX_PATH, temp);
  DWORD m = ::GetCurrentDirectoryA(MAX_PATH, current);
  if (n == 0 || n >= MAX_PATH || m == 0 || m >= MAX_PATH) return 1;
  std::string log(temp, n);
  if (log.back() != '\\') log += '\\';
  log += "wintdist.log";
  std::string line = "wintdist.exe ran in " + std::string(current, m) + " with [" +
                     (commandLine ? commandLine : "") + "]\n";
  return win32::AppendText(log, line) ? 0 : 1;
}
