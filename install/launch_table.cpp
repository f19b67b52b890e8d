/*
 * Looks up launch rows by kind and applies them to a run. The setup folder is set on the run
 * before the run is copied into the launch record, so the record carries the folder the row chose.
 * The wait, H and unattended flags are then derived from the row and the caller's values.
 */
#include "install/launch_table.h"

#include <stdexcept>

namespace install {

const LaunchRule& RuleFor(SetupLaunchKind kind) {
  for (const LaunchRule& rule : kLaunchTable)
    if (rule.kind == kind) return rule;
  // Each enum value has a row in kLaunchTable, so this is reached only for a value outside the
  // enumeration.
  throw std::invalid_argument("no launch rule for this kind");
}

std::string InstallSubfolder(const std::string& folder) {
  // An empty folder stays empty, so "install\" is never resolved against the current folder.
  return folder.empty() ? std::string() : folder + "install\\";
}

SetupLaunch PrepareSetupLaunch(SetupLaunchKind kind, env::RunEnvironment& run, bool unattended,
                               bool withH) {
  const LaunchRule& rule = RuleFor(kind);
  // This must come before the copy below; the launch uses the environment as it stands after this
  // switch.
  switch (rule.setupFolder) {
    case SetupFolderRule::Unchanged:
      break;
    case SetupFolderRule::InstallFolderInstall:
      run.SetSetupFolder(InstallSubfolder(run.InstallFolder()));
      break;
    case SetupFolderRule::WorkFolderInstall:
      run.SetSetupFolder(run.WorkFolder() + "install\\");
      break;
  }
  SetupLaunch launch;
  launch.environment = run;
  launch.withDefaults = rule.withDefaults;
  // OnLaterNtOnly rows wait only when the run reports env::NtAfter4. Always rows wait everywhere.
  launch.wait = rule.wait == WaitRule::Always || run.GetOsKind() == env::NtAfter4;
  launch.withF = rule.withF;
  // FromCaller rows, such as EndOfRun, use the caller's withH. On rows set it whatever the caller
  // passes.
  launch.withH = rule.withH == FlagRule::On || (rule.withH == FlagRule::FromCaller && withH);
  launch.unattended = rule.takesUnattended && unattended;
  return launch;
}

DWORD RunSetupLaunch(SetupLaunchKind kind, env::RunEnvironment& run, bool unattended, bool withH,
                     DWORD* startError) {
  return LaunchSetup(PrepareSetupLaunch(kind, run, unattended, withH), startError);
}

void PlaceFinalInstall(env::RunEnvironment& run, bool fromWorkFolder,
                       const std::string& installDir) {
  if (fromWorkFolder) {
    run.SetInstallFolder(run.WorkFolder());
    run.SetSetupFolder(run.WorkFolder() + "Install\\");
  } else {
    run.SetInstallFolder(installDir);
    // InstallDir has no trailing backslash, so one is added before "Install\". An empty value
    // leaves the setup folder empty.
    run.SetSetupFolder(installDir.empty() ? std::string() : installDir + "\\Install\\");
  }
}

}  // namespace install
