// The schedule step's questions, asked with the client's dialogs.
#include "dialogs/account_dialog.h"
#include "dialogs/install_folder.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/schedule_dialog.h"
#include "dialogs/scheduled_run_dialog.h"
#include "dialogs/stored_schedule.h"
#include "schedule/schedule_ui.h"

namespace schedule {

namespace {

class DialogUi : public ScheduleUi {
 public:
  INT_PTR AskFirstRun() override { return dialogs::FirstRunDialog().DoModal(); }

  INT_PTR AskSchedule(bool folderLocked, ScheduleChoice& choice) override {
    // The dialogs show what is stored at the moment they open.
    dialogs::ScheduleDialog dialog(dialogs::ReadStoredSchedule(), dialogs::DefaultInstallFolder());
    dialog.folderLocked = folderLocked;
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
};

}  // namespace

std::unique_ptr<ScheduleUi> MakeDialogUi() { return std::make_unique<DialogUi>(); }

}  // namespace schedule
