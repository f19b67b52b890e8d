#include "install/plugin_call.h"

#include <windows.h>

#include "env/settings_store.h"
#include "resources/ids.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/held_files.h"
#include "win32/resources.h"

namespace install {

using transfer::ErrorCaption;

namespace {

void WritePluginValues(const PluginValues& values) {
  if (!values.copyLogFile.empty()) env::WriteSetting("CopyLogFile", values.copyLogFile);
  if (!values.tempIniFile.empty()) env::WriteSetting("TempIniFile", values.tempIniFile);
  if (values.firstInstall) env::WriteSetting("OilChange", "1");
  if (values.scheduleUpdateRun) env::WriteSetting("ScheduleUpdate", "1");
}

// The plug-in's resources are current while it runs; the previous module
// comes back however the call ends.
class ResourceModuleScope {
 public:
  explicit ResourceModuleScope(HMODULE module) : previous_(win32::ResourceModule()) {
    win32::SetResourceModule(module);
  }
  ~ResourceModuleScope() { win32::SetResourceModule(previous_); }
  ResourceModuleScope(const ResourceModuleScope&) = delete;
  ResourceModuleScope& operator=(const ResourceModuleScope&) = delete;

 private:
  HMODULE previous_;
};

}  // namespace

void PluginCall::SetPluginPath(const env::RunEnvironment& run) {
  pluginPath_ = run.SetupFolder() + run.Language() + "\\" + kPluginFileName;
}

bool PluginCall::CallPlugin(const env::RunEnvironment& run, const PluginValues& values,
                            transfer::ServerSession* session, transfer::ErrorReport& report,
                            const StartCheck& check) const {
  // Loaded, it runs inside the elevated client.
  if (env::IsInsideFolder(pluginPath_, env::ReadSetting("InstallDir")) &&
      !RequireInstallationPath(pluginPath_, report,
                               check.security ? *check.security : env::SystemFolderSecurity()))
    return false;
  // The texts of a failed load are taken before the plug-in's resources
  // could be current.
  win32::Module plugin;
  DWORD error = ERROR_SUCCESS;
  {
    // The library loaded is the file chosen: nobody may replace it before
    // the loader has it.
    win32::FileHandle held = win32::HoldForUse(pluginPath_);
    if (held) {
      plugin.reset(::LoadLibraryExA(pluginPath_.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
      if (!plugin) error = ::GetLastError();
    } else {
      error = ::GetLastError();
      // Told as the loader tells a missing library.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        error = ERROR_MOD_NOT_FOUND;
    }
  }
  if (!plugin) {
    report.ReportSystemError(ErrorCaption(win32::Format(" LoadLibraryEx[%s]", pluginPath_.c_str())),
                             error);
    return false;
  }

  int result = 0;
  bool called = false;
  DWORD lookupError = 0;
  {
    ResourceModuleScope resources(plugin.get());
    auto downloadAndCall = win32::GetEntryPoint<DownloadAndCallFunction>(plugin.get(),
                                                                         kPluginExportName);
    if (downloadAndCall) {
      WritePluginValues(values);
      result = downloadAndCall(run.IniFile(), run.WorkFolder(), run.InstallFolder(),
                               run.SetupFolder(), run.Language(), session);
      called = true;
    } else {
      lookupError = ::GetLastError();
    }
  }
  if (!called) {
    // Reported with our own texts, once the plug-in's are no longer current.
    report.ReportSystemError(ErrorCaption(" GetProcAddress[DownloadAndCall]"), lookupError);
    return false;
  }
  return result != 0;
}

}  // namespace install
