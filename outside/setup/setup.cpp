// setup.exe: a sample installer for component packages, used by the tests
// and the demonstration package.
//
// It appends to its log (QV_SETUP_LOG, default %TEMP%\qvx-setup.log) the
// command line as received ("line="), its current folder ("cwd="), and one
// "installed=" line per file it installed. It installs the expanded
// component files of the work folder (/T:) found in its INSTALL folder,
// subfolders included, into the printer software folder (QV_SETUP_TARGET,
// default "%ProgramFiles%\Quorvex printer software"). Without /S it shows a
// short notice while it works. Its exit code is QV_SETUP_EXIT (decimal,
// default 0), so callers can meet any code, -1 included.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "switch_line.h"
#include "win32/handles.h"

namespace {

std::string Variable(const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

class Log {
 public:
  explicit Log(std::string path) : path_(std::move(path)) {}
  void Line(const std::string& key, const std::string& value) const {
    if (FILE* file = std::fopen(path_.c_str(), "ab")) {
      std::fprintf(file, "%s=%s\r\n", key.c_str(), value.c_str());
      std::fclose(file);
    }
  }

 private:
  std::string path_;
};

bool SameName(const char* a, const char* b) { return ::lstrcmpiA(a, b) == 0; }

// Copies the tree below `source` into `target`; links are never followed.
void InstallTree(const std::string& source, const std::string& target, const std::string& relative,
                 const Log& log) {
  ::CreateDirectoryA(target.c_str(), nullptr);
  WIN32_FIND_DATAA entry{};
  win32::FindHandle find(::FindFirstFileA((source + "*").c_str(), &entry));
  if (!find) return;
  do {
    const char* name = entry.cFileName;
    if (SameName(name, ".") || SameName(name, "..")) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    // The package's own programs are not printer software.
    if (relative.empty() && (SameName(name, "setup.exe") || SameName(name, "deqvxtemp.exe")))
      continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      InstallTree(source + name + "\\", target + name + "\\", relative + name + "\\", log);
    } else if (::CopyFileA((source + name).c_str(), (target + name).c_str(), FALSE)) {
      log.Line("installed", relative + name);
    } else {
      log.Line("failed", relative + name);
    }
  } while (::FindNextFileA(find.get(), &entry));
}

// A plain notice window, pumped for a short while; nothing to answer.
void ShowNotice(DWORD milliseconds) {
  HWND notice = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "Installing printer software...",
                                  WS_POPUP | WS_BORDER | WS_VISIBLE | SS_CENTER, 100, 100, 320, 60,
                                  nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (!notice) return;
  DWORD until = ::GetTickCount() + milliseconds;
  while (static_cast<LONG>(until - ::GetTickCount()) > 0) {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    ::Sleep(20);
  }
  ::DestroyWindow(notice);
}

}  // namespace

int main() {
  const std::string line = ::GetCommandLineA();
  const sample_setup::Switches switches = sample_setup::ParseSwitches(line);

  std::string logPath = Variable("QV_SETUP_LOG");
  if (logPath.empty()) logPath = WithBackslash(Variable("TEMP")) + "qvx-setup.log";
  Log log(logPath);
  char folder[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, folder);
  log.Line("line", line);
  log.Line("cwd", folder);

  if (!switches.silent) ShowNotice(300);

  if (!switches.workFolder.empty()) {
    std::string target = Variable("QV_SETUP_TARGET");
    if (target.empty()) target = WithBackslash(Variable("ProgramFiles")) + "Quorvex printer software";
    InstallTree(WithBackslash(switches.workFolder) + "INSTALL\\", WithBackslash(target), "", log);
  }

  std::string exitCode = Variable("QV_SETUP_EXIT");
  return exitCode.empty() ? 0 : static_cast<int>(std::strtol(exitCode.c_str(), nullptr, 10));
}
