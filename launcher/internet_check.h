#pragma once
// Makes sure the system's Internet library is there before the update client
// starts: when it is missing, the prompt (template 1056) offers to run its
// installer "wintdist.exe" from the launcher's folder.
#include <windows.h>

#include <string>

#include "resources/ids.h"
#include "win32/dialog.h"

namespace launcher {

// The prompt: OK runs the installer; Cancel (the button, Escape or the close
// box) ends it only after the cancel question is confirmed.
class InternetPrompt : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_LAUNCHER_INTERNET;
  InternetPrompt();

 protected:
  void OnCancel() override;
};

// The system folder + "\wininet.dll"; empty when the system folder cannot be read.
std::string InternetLibraryPath();

// True when the library is there, or when the user let its installer run
// (whatever that installer achieved); false when the prompt was declined.
// The installer is started by its path in `launcherFolder`.
bool CheckInternetLibrary(const std::string& launcherFolder);

}  // namespace launcher
