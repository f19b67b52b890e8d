#pragma once
// The installation folder check where the client acts on the folder: before
// it places files there, registers the schedule for the program there, or
// starts a program from there. A refusal is shown and logged.
#include <string>

#include "env/installation_folder.h"
#include "transfer/error_report.h"

namespace install {

// The text of a refusal: the reason, and what the user can do.
std::string RefusalText(const env::FolderVerdict& verdict);

// True when `path` (a folder or a file, existing or still to be made) may
// be used for the installation. Otherwise reports with caption 1059 and
// " InstallFolder[path]", the reason in the text, and gives false.
bool RequireInstallationPath(const std::string& path, transfer::ErrorReport& report,
                             const env::FolderSecuritySource& security = env::SystemFolderSecurity());

// How a start from the installation is checked: where the lists come from
// (null: the system) and whether a refusal is only logged (tests).
struct StartCheck {
  const env::FolderSecuritySource* security = nullptr;
  bool quiet = false;
};

// Before a program is started: one inside the installation folder
// `installDir` (the registry's InstallDir) is checked, with a refusal
// reported into `logFile`'s report. A program elsewhere (the run's private
// work folder, the medium the client itself was started from) is not the
// installation's and shares the trust of what runs now.
bool MayStartProgram(const std::string& program, const std::string& installDir,
                     const std::string& logFile, const StartCheck& check = {});

}  // namespace install
