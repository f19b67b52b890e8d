#pragma once
// The call of the package's plug-in library after its installer ran.
#include <string>

#include "env/run_environment.h"
#include "install/installation_check.h"
#include "install/plugin_export.h"
#include "transfer/error_report.h"

namespace install {

// What the run tells the plug-in besides its folders: the registry values
// written for it just before the call.
struct PluginValues {
  std::string copyLogFile;   // "CopyLogFile", written when not empty
  std::string tempIniFile;   // "TempIniFile", written when not empty
  bool firstInstall = false;       // "OilChange" = "1"
  bool scheduleUpdateRun = false;  // "ScheduleUpdate" = "1"
};

class PluginCall {
 public:
  // setupFolder + language + "\Sornet.dll", from the setup folder last set
  // for an installer launch.
  void SetPluginPath(const env::RunEnvironment& run);
  std::string GetPluginPath() const { return pluginPath_; }

  // Loads the plug-in with the altered search path (libraries beside it are
  // found first), makes it the current resource module, writes the registry
  // values in the order CopyLogFile, TempIniFile, OilChange, ScheduleUpdate,
  // calls DownloadAndCall(iniFile, workFolder, installFolder, setupFolder,
  // language, session), then restores the resource module and frees the
  // library. A missing library or export is reported and writes no value.
  // True only when the export was called and gave non-zero. A plug-in
  // inside InstallDir is loaded only when that folder passes the
  // installation folder check (`check.security` gives the lists).
  bool CallPlugin(const env::RunEnvironment& run, const PluginValues& values,
                  transfer::ServerSession* session, transfer::ErrorReport& report,
                  const StartCheck& check = {}) const;

 private:
  std::string pluginPath_;
};

}  // namespace install
