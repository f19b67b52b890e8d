#pragma once
// What the launcher reads from its command line and what it starts for each
// outcome of its main dialog. Pure text work, so that every case can be
// checked without starting anything.
#include <string>

#include "win32/code_page_text.h"

namespace launcher {

// The language named by "/L:", or "ENGLISH" when the switch is absent or
// empty. Leading white space after "/L:" is skipped; when a "/" follows, the
// name ends there and loses its trailing white space (otherwise trailing
// white space stays). The switch is matched case-sensitively anywhere.
std::string LanguageFromCommandLine(const std::string& commandLine);

// "/D" anywhere in the command line (case-sensitive) asks for the direct start
// of the update client without the main dialog.
bool IsDirectMode(const std::string& commandLine);

// The main dialog's outcome.
enum Choice { kChoiceInstall = 0, kChoiceUpdate = 1, kChoiceCancelled = 2 };
struct DialogOutcome {
  int choice = kChoiceInstall;
  bool optionOn = false;
};

// Whether a launch first makes sure the system's Internet library is there.
enum class InternetCheck {
  kNone,      // not needed (the installer from the disc, or nothing to start)
  kRequired,  // start only when the check succeeds
  kAdvisory,  // run the check, start whatever it answers
};

struct Launch {
  InternetCheck check = InternetCheck::kNone;
  // Empty: nothing is started. The program's name comes first, as the
  // program knows itself.
  std::string commandLine;
  // The program's full path: only that program can start. The launcher
  // runs elevated, and a name alone would be searched for along the path.
  std::string programPath;
};

// A program beside the launcher: `launcherFolder` + "\" + name.
std::string ProgramBeside(const std::string& launcherFolder, const std::string& name);

// The client in direct mode: "cadrelle.exe /L:<language> /D", from the
// launcher's folder (without trailing backslash).
Launch DirectLaunch(const std::string& language, const std::string& launcherFolder);

// The start chosen in the main dialog. `launcherFolder` is the launcher's
// folder without a trailing backslash.
Launch ChosenLaunch(const DialogOutcome& outcome, const std::string& language,
                    const std::string& launcherFolder,
                    const win32::LeadBytes& lead = win32::ProcessLeadBytes());

// The first-time installer: the parent of the launcher folder (the folder
// itself when it is a drive) + "\install\setup.exe". The folder is a text of
// the code page whose lead bytes are given.
std::string InstallerPath(const std::string& launcherFolder,
                          const win32::LeadBytes& lead = win32::ProcessLeadBytes());

// The folder to make current for a folder text without trailing backslash:
// a bare drive ("C:") needs its root, or the drive's current folder is meant.
std::string CurrentFolderText(const std::string& launcherFolder);

}  // namespace launcher
