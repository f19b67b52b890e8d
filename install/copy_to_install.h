#pragma once
// Placement of the expanded files into the installation folder.
#include <string>

#include "env/installation_folder.h"
#include "env/run_environment.h"
#include "transfer/error_report.h"

namespace install {

// Copies every file the copy log lists from the work folder into the folder
// of the registry value InstallDir (one folder level created per file,
// existing files overwritten). The catalogue's own line ("versions.ini") is
// left to the run, which writes the merged catalogue after the copy. A line
// that is not a safe relative path is skipped with a log line. Every file
// that cannot be copied gets a line in the event log, and all of them are
// shown together in one message box at the end. True
// only when every listed file was copied: otherwise the run keeps the old
// versions.ini, so that the next run tries again. An empty InstallDir or an
// unreadable copy log copies nothing and gives false.
bool CopyToInstallDir(const env::RunEnvironment& run, transfer::ErrorReport& report);

// The same with the installation folder given (InstallDir as read, without
// a trailing backslash). Nothing is copied into a folder that fails the
// installation folder check (on the access lists `lists` gives).
bool CopyListedFiles(const env::RunEnvironment& run, const std::string& installDir,
                     transfer::ErrorReport& report,
                     const env::FolderSecuritySource& lists = env::SystemFolderSecurity());

}  // namespace install
