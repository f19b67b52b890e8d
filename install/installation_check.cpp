/*
 * Checks a folder or program path against the installation folder rules. A refusal is turned into
 * a reported message that gives the reason and what the user can do.
 */
#include "install/installation_check.h"

namespace install {

std::string RefusalText(const env::FolderVerdict& verdict) {
  return verdict.reason +
         "\nThe update client runs with administrator rights and uses only an installation "
         "folder that nobody else can change. Choose a new folder (the client makes it for "
         "administrators only), or have an administrator limit the access to this one.";
}

bool RequireInstallationPath(const std::string& path, transfer::ErrorReport& report,
                             const env::FolderSecuritySource& security) {
  const env::FolderVerdict verdict = env::CheckInstallationPath(path, security);
  if (verdict.accepted) return true;
  report.ReportText(transfer::ErrorCaption(" InstallFolder[" + path + "]"), RefusalText(verdict));
  return false;
}

bool MayStartProgram(const std::string& program, const std::string& installDir,
                     const std::string& logFile, const StartCheck& check) {
  // A program outside the installation folder needs no check and may always start.
  if (!env::IsInsideFolder(program, installDir)) return true;
  // The report writes into the run's log file. Quiet mode, which tests use, only logs the refusal.
  transfer::ErrorReport report(logFile);
  report.SetQuiet(check.quiet);
  // A null security source falls back to the system's own lists.
  return RequireInstallationPath(program, report,
                                 check.security ? *check.security : env::SystemFolderSecurity());
}

}  // namespace install
