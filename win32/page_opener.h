#pragma once
// Opening a help page from our programs, which run elevated. The page must
// open as the user's own, unelevated: a browser started from an elevated
// program would run elevated too, and ShellExecute here would follow the
// file associations of the user's own (unprivileged) classes into this
// process's rights.
#include <windows.h>

#include <string>

namespace win32 {

// The start of Explorer for a page: "<windows folder>\explorer.exe" and the
// line "explorer.exe "<page>"". Explorer started by an elevated program hands
// the page to the running desktop shell, which opens it unelevated.
struct ExplorerStart {
  std::string program;
  std::string commandLine;
};
ExplorerStart ExplorerStartFor(const std::string& windowsFolder, const std::string& page);

// Asks the desktop's shell (IShellDispatch2::ShellExecute of the desktop
// window's view) to open the page; false when there is no desktop shell to
// ask (none running, or one without these interfaces, as under Wine).
bool OpenThroughDesktopShell(const std::string& page);

// Starts `windowsFolder`'s explorer.exe by its full path with the page, and
// does not wait; false when it could not start.
bool OpenWithExplorer(const std::string& windowsFolder, const std::string& page);

// What the help calls use: the desktop's shell, else Explorer of the system's
// Windows folder.
bool OpenPageUnelevated(HWND window, const std::string& page);

}  // namespace win32
