#include "env/run_environment.h"

#include <windows.h>

#include "win32/code_page_text.h"

namespace env {

void RunEnvironment::SetLanguage(const std::string& language) {
  language_ = language.empty() ? std::string("ENGLISH") : language;
}

void RunEnvironment::SetInstallFolder(const std::string& folder) {
  if (!folder.empty()) {
    installFolder_ = folder;
    return;
  }
  // The default: the parent of the current folder, with a final backslash.
  // Start-up makes the program's own folder current first, so this is the
  // folder above the one that holds the program.
  char current[MAX_PATH + 1];
  DWORD n = ::GetCurrentDirectoryA(sizeof current, current);
  if (n == 0 || n >= MAX_PATH) {
    installFolder_.clear();
    return;
  }
  std::string path(current, n);
  auto cut = win32::FindLastChar(path, win32::kBackslash);
  installFolder_ = (cut == std::string::npos ? path : path.substr(0, cut)) + "\\";
}

}  // namespace env
