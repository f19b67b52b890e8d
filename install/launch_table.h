#pragma once
// Every launch of the components' installer that the client makes, as data:
// where the installer is taken from and which switches it gets. The update
// run and start-up pick a row by its kind.
#include <windows.h>

#include <array>

#include "env/run_environment.h"
#include "install/setup_launch.h"

namespace install {

enum class SetupLaunchKind {
  Startup,                   // start-up without an update run, /C given
  EndOfRun,                  // after the run's closing message
  OfferedLocalInstall,       // the connection-failure choice "install locally"
  LocalInstallAfterFailure,  // connect failed or the download was stopped
  DownloadedComponents,      // after the downloaded components were expanded
  FromInstallFolder,         // the selection found nothing to download
  FinalInstall,              // after a plug-in that did its work
};

// Where the installer is taken from.
enum class SetupFolderRule {
  Unchanged,               // as the caller last set it
  InstallFolderInstall,    // installFolder + "install\"
  WorkFolderInstall,       // workFolder + "install\"
};

enum class WaitRule { Always, OnLaterNtOnly };
enum class FlagRule { Off, On, FromCaller };

struct LaunchRule {
  SetupLaunchKind kind;
  SetupFolderRule setupFolder;
  bool withDefaults;
  WaitRule wait;
  bool withF;
  FlagRule withH;
  bool takesUnattended;  // the run's unattended flag, else never unattended
};

inline constexpr std::array<LaunchRule, 7> kLaunchTable{{
    {SetupLaunchKind::Startup, SetupFolderRule::Unchanged, false, WaitRule::Always, false,
     FlagRule::Off, false},
    {SetupLaunchKind::EndOfRun, SetupFolderRule::Unchanged, false, WaitRule::Always, false,
     FlagRule::FromCaller, false},
    {SetupLaunchKind::OfferedLocalInstall, SetupFolderRule::InstallFolderInstall, false,
     WaitRule::Always, false, FlagRule::On, true},
    {SetupLaunchKind::LocalInstallAfterFailure, SetupFolderRule::InstallFolderInstall, false,
     WaitRule::Always, false, FlagRule::On, true},
    {SetupLaunchKind::DownloadedComponents, SetupFolderRule::WorkFolderInstall, true,
     WaitRule::Always, false, FlagRule::On, true},
    {SetupLaunchKind::FromInstallFolder, SetupFolderRule::InstallFolderInstall, true,
     WaitRule::Always, false, FlagRule::On, true},
    // The caller places the final install first (PlaceFinalInstall).
    {SetupLaunchKind::FinalInstall, SetupFolderRule::Unchanged, false, WaitRule::OnLaterNtOnly,
     true, FlagRule::On, true},
}};

const LaunchRule& RuleFor(SetupLaunchKind kind);

// folder + "install\"; empty for an empty folder: "install\" alone would be
// found in the current folder, and nothing is ever started from there.
std::string InstallSubfolder(const std::string& folder);

// Sets the run's setup folder as the row says (the plug-in path follows the
// folder last set) and gives the launch record for it. `unattended` is the
// flag the run took at its start; `withH` serves the rows that take it from
// the caller.
SetupLaunch PrepareSetupLaunch(SetupLaunchKind kind, env::RunEnvironment& run, bool unattended,
                               bool withH = true);

// Prepares and launches one row; the installer's exit code or -1
// (`startError` as for RunProcess).
DWORD RunSetupLaunch(SetupLaunchKind kind, env::RunEnvironment& run, bool unattended,
                     bool withH = true, DWORD* startError = nullptr);

// The final install runs from the installation folder after the copy into
// it, or from the work folder at a first installation that is not a set-up
// run. `installDir` is the registry value InstallDir as read (no trailing
// backslash). Sets the run's install and setup folders accordingly; an empty
// InstallDir leaves both empty, so that no installer starts: "\Install\"
// would be the current drive's, where any user may make that folder.
void PlaceFinalInstall(env::RunEnvironment& run, bool fromWorkFolder, const std::string& installDir);

}  // namespace install
