#include "install/launches.h"

#include <string>

#include "dialogs/failure_choice_dialog.h"
#include "env/settings_store.h"
#include "install/command_line_path.h"
#include "install/launch_table.h"
#include "install/program_path.h"
#include "install/run_process.h"
#include "install/work_folder_guard.h"
#include "env/settings_store.h"
#include "win32/files.h"

namespace install {

DWORD RunStartupSetup(env::RunEnvironment& run) {
  return RunSetupLaunch(SetupLaunchKind::Startup, run, false);
}

DWORD RunEndSetup(env::RunEnvironment& run, bool withH) {
  return RunSetupLaunch(SetupLaunchKind::EndOfRun, run, false, withH);
}

FailureChoice FailureChoiceDialogPrompt(HWND owner) {
  return [owner] {
    dialogs::FailureChoiceDialog dialog(owner);
    // A dialog that never showed was never answered: installing on its
    // default choice would act on nobody's word.
    if (dialog.DoModal() == -1) return 0;
    return dialog.choice;
  };
}

int OfferLocalInstall(env::RunEnvironment& run, bool unattended, const FailureChoice& ask) {
  switch (ask()) {
    case dialogs::FailureChoiceDialog::kLocalInstall:
      RunSetupLaunch(SetupLaunchKind::OfferedLocalInstall, run, unattended);
      return kOfferInstalledLocally;
    case dialogs::FailureChoiceDialog::kTryAgain:
      return kOfferTryAgain;
    case dialogs::FailureChoiceDialog::kStop:
      return kOfferStop;
    default:
      return kOfferNotAnswered;
  }
}

namespace {

constexpr const char* kCleanUpProgram = "deqvxtemp.exe";

void DeleteIfPresent(const std::string& path) {
  // A copy that cannot be deleted stays; the remaining steps still run.
  if (win32::PathExists(path)) ::DeleteFileA(path.c_str());
}

void RemoveFolderIfPresent(const std::string& path) {
  // Succeeds only for an empty folder; a folder with contents stays.
  if (win32::PathExists(path)) ::RemoveDirectoryA(path.c_str());
}

}  // namespace

std::string CleanUpInstallationFolder(const std::string& installDir) {
  // The one place where the installation folder is trusted for the clean-up:
  // a full path, not one the system would complete from the current drive.
  return IsAbsoluteProgramPath(installDir + "\\") ? installDir : std::string();
}

int CleanUpWorkFolder(const env::RunEnvironment& run, const StartCheck& check) {
  return CleanUpWorkFolder(run, CleanUpInstallationFolder(env::ReadSetting("InstallDir")), check);
}

int CleanUpWorkFolder(const env::RunEnvironment& run, const std::string& installationFolder,
                      const StartCheck& check) {
  const std::string workFolder = run.WorkFolder();
  std::string argument = CleanUpArgument(workFolder);
  if (!argument.empty() && IsCleanUpProgramFolder(run.SetupFolder(), workFolder, installationFolder)) {
    std::string program = run.SetupFolder() + kCleanUpProgram;
    if (win32::PathExists(program) &&
        MayStartProgram(program, env::ReadSetting("InstallDir"), run.LogFile(), check))
      RunProcess(program + " " + CommandLinePath(argument), true, program);
  }

  if (!IsOwnTemporaryFolder(workFolder)) return 1;
  DeleteIfPresent(workFolder + "install\\" + kCleanUpProgram);
  DeleteIfPresent(workFolder + "install\\" + kSetupProgram);
  RemoveFolderIfPresent(workFolder + "Install");
  RemoveFolderIfPresent(workFolder.substr(0, workFolder.size() - 1));
  return 1;
}

}  // namespace install
