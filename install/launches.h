#pragma once
// The installer launches that start-up and the update run make outside the
// run's own steps, and the clean-up of the work folder at program exit.
#include <windows.h>

#include <functional>

#include "env/run_environment.h"
#include "install/installation_check.h"

namespace install {

// Start-up without an update run, when /C asked for the installer.
DWORD RunStartupSetup(env::RunEnvironment& run);

// After the run's closing message; the run passes true.
DWORD RunEndSetup(env::RunEnvironment& run, bool withH);

// What OfferLocalInstall tells the update run.
enum OfferResult : int {
  kOfferNotAnswered = 0,
  kOfferInstalledLocally = 4,
  kOfferStop = 5,
  kOfferTryAgain = 6,
};

// Asks how to go on when the server cannot be reached; gives the answer of
// the failure-choice dialog (1 local install, 2 try again, 3 stop), or 0
// when the dialog could not be shown.
using FailureChoice = std::function<int()>;
FailureChoice FailureChoiceDialogPrompt(HWND owner);

// Answer 1 installs from installFolder\install\ (waiting for the installer)
// and gives 4; 2 gives 6 (try the server again); 3 gives 5 (stop); anything
// else 0.
int OfferLocalInstall(env::RunEnvironment& run, bool unattended, const FailureChoice& ask);

// Runs "deqvxtemp.exe" from the setup folder on the work folder, then
// deletes the run's copies of the installer and clean-up program and removes
// the emptied folders. Touches nothing whose upper-case path lacks
// "DUVERUR". The program starts only from the work folder's install\ or the
// installation folder's (IsCleanUpProgramFolder), with the installation
// folder that CleanUpInstallationFolder gives, and one inside InstallDir
// only when that folder passes the installation folder check. Goes on past
// any step that fails; returns 1.
int CleanUpWorkFolder(const env::RunEnvironment& run, const StartCheck& check = {});
// The same with the installation folder given (empty: none is trusted).
int CleanUpWorkFolder(const env::RunEnvironment& run, const std::string& installationFolder,
                      const StartCheck& check = {});

// The installation folder the clean-up program may come from: InstallDir
// when it is a full path, else none.
std::string CleanUpInstallationFolder(const std::string& installDir);

}  // namespace install
