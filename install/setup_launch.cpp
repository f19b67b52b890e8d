/*
 * Builds a component installer's switch line from the launch record and its run environment, then
 * starts the installer by its full path (setupFolder + program), once MayStartProgram accepts it.
 * SetupSwitchLine gives the line and LaunchSetup hands it to RunProcess.
 */
#include "install/setup_launch.h"

#include "env/settings_store.h"
#include "install/command_line_path.h"
#include "install/run_process.h"

namespace install {

std::string SetupSwitchLine(const SetupLaunch& launch) {
  const env::RunEnvironment& run = launch.environment;
  std::string line = run.SetupFolder() + launch.program + " /L:" + run.Language() + " /C:" +
                     run.InstallFolder() + " /T:" + CommandLinePath(run.WorkFolder());
  // Other programs share the folder switches only: the flags mean something
  // to the components' own installer alone.
  const bool isSetup = launch.program == kSetupProgram;
  if (launch.withDefaults && isSetup) {
    line += " /D";
    // Set alone, unattended adds nothing: " /S" only follows " /D".
    if (launch.unattended) line += " /S";
  }
  if (launch.withF && isSetup) line += " /F";
  if (launch.withH && isSetup) line += " /H";
  if (!run.IniFile().empty()) line += " /I:" + run.IniFile();
  return line;
}

DWORD LaunchSetup(const SetupLaunch& launch, DWORD* startError, const StartCheck& check) {
  const std::string program = SetupProgramPath(launch);
  if (!MayStartProgram(program, env::ReadSetting("InstallDir"), launch.environment.LogFile(),
                       check)) {
    // A refused program reports the same not-started result as one that RunProcess could not
    // create.
    if (startError) *startError = ERROR_ACCESS_DENIED;
    return kProcessNotStarted;
  }
  return RunProcess(SetupSwitchLine(launch), launch.wait, program, startError);
}

}  // namespace install
