#pragma once
// One launch of a component installer: the record, its switch line and the
// launch itself.
#include <windows.h>

#include <string>

#include "env/run_environment.h"
#include "install/installation_check.h"

namespace install {

// The only installer program this system starts.
inline constexpr const char* kSetupProgram = "setup.exe";

struct SetupLaunch {
  std::string program = kSetupProgram;
  env::RunEnvironment environment;
  bool withDefaults = false;  // " /D", and " /S" when also unattended
  bool wait = true;
  bool withF = false;
  bool withH = false;
  bool unattended = false;
};

// setupFolder + program + " /L:" language + " /C:" installFolder + " /T:"
// workFolder, then " /D" " /S" " /F" " /H" for "setup.exe" only (exact case)
// as the record asks, then " /I:" iniFile when it is set. No quotes: the
// installers read the line as it is. The work folder alone is written
// without blanks (CommandLinePath: its short form), as the installers take
// the word after /T: for it.
std::string SetupSwitchLine(const SetupLaunch& launch);

// The installer's full path: setupFolder + program.
inline std::string SetupProgramPath(const SetupLaunch& launch) {
  return launch.environment.SetupFolder() + launch.program;
}

// Starts the installer by its full path with the switch line; the exit code,
// or kProcessNotStarted (-1) when it could not start. Reports nothing but a
// refused installation folder: an installer inside InstallDir starts only
// when that folder passes the check (`check`), else `startError` is
// ERROR_ACCESS_DENIED. Otherwise `startError` as for RunProcess.
DWORD LaunchSetup(const SetupLaunch& launch, DWORD* startError = nullptr,
                  const StartCheck& check = {});

}  // namespace install
