// The schedule step's questions, asked with the client's dialogs.
#include "dialogs/account_dialog.h"
#include "dialogs/install_folder.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/schedule_dialog.h"
#include "dialogs/scheduled_run_dialog.h"
#include "dialogs/stored_schedule.h"
#include "env/installation_folder.h"
#include "install/installation_check.h"
#include "schedule/schedule_ui.h"
#include "transfer/error_report.h"
#include "win32/message_box.h"

namespace schedule {

namespace {

// The dialog's check of the folder the user chose: the refusal is shown by
// the dialog and logged here.
std::function<std::string(const std::string&)> FolderRefusal(std::string logFile) {
  return [logFile](const std::string& folder) -> std::string {
    const env::FolderVerdict verdict = env::CheckInstallationPath(folder);
    if (verdict.accepted) return {};
    const std::string text = install::RefusalText(verdict);
    transfer::ErrorReport(logFile).LogText(
        transfer::ErrorCaption(" InstallFolder[" + folder + "]"), text);
    return text;
  };
}

class DialogUi : public ScheduleUi {
 public:
  explicit DialogUi(std::string logFile) : logFile_(std::move(logFile)) {}

  INT_PTR AskFirstRun() override { return dialogs::FirstRunDialog().DoModal(); }

  INT_PTR AskSchedule(bool folderLocked, ScheduleChoice& choice) override {
    // The dialogs show what is stored at the moment they open.
    dialogs::ScheduleDialog dialog(dialogs::ReadStoredSchedule(), dialogs::DefaultInstallFolder());
    dialog.folderLocked = folderLocked;
    dialog.refuseFolder = FolderRefusal(logFile_);
    INT_PTR result = dialog.DoModal();
    if (result == IDOK) {
      choice.frequency = dialog.frequency;
      choice.day = dialog.day;
      choice.hour = dialog.time.wHour;
      choice.minute = dialog.time.wMinute;
      choice.second = dialog.time.wSecond;
      choice.folder = dialog.folder;
    }
    return result;
  }

  INT_PTR AskScheduledRun(bool installMode, int& choice) override {
    dialogs::ScheduledRunDialog dialog(dialogs::ReadStoredSchedule());
    dialog.installMode = installMode;
    INT_PTR result = dialog.DoModal();
    choice = dialog.choice;
    return result;
  }

  INT_PTR AskAccount(std::string& userName, std::string& password) override {
    dialogs::AccountDialog dialog;
    INT_PTR result = dialog.DoModal();
    userName = dialog.userName;
    password = dialog.password;
    return result;
  }

  INT_PTR Confirm(const std::string& text, const std::string& title) override {
    return dialogs::ConfirmDialog(text, title).DoModal();
  }

  void Inform(const std::string& text, const std::string& title) override {
    // Through the windowless gate: a quiet run (nobody to close the box,
    // perhaps no desktop at all) must not wait on a box.
    win32::ShowMessageBox(text, title, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }

 private:
  std::string logFile_;
};

}  // namespace

std::unique_ptr<ScheduleUi> MakeDialogUi(const std::string& logFile) {
  return std::make_unique<DialogUi>(logFile);
}

}  // namespace schedule
