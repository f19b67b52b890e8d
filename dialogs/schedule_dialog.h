#pragma once
// Schedule of the automatic updates and the installation folder (template 153).
#include <windows.h>

#include <functional>
#include <string>

#include "dialogs/stored_schedule.h"
#include "resources/ids.h"
#include "win32/dialog.h"

namespace dialogs {

class ScheduleDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_SCHEDULE;
  static constexpr DWORD kHelpTopic = 105;

  // Starts from the stored schedule (its time of day, or now when none is
  // stored; its frequency and weekday as the lists' selection) and the
  // default installation folder, which also replaces a refused folder.
  ScheduleDialog(const StoredSchedule& stored, std::string defaultFolder, HWND owner = nullptr);

  int frequency = -1;  // 0 every week, 1 every four weeks, 2 every twelve weeks
  int day = -1;        // 0 Sunday .. 6 Saturday
  SYSTEMTIME time{};   // time of day of the scheduled run
  std::string folder;  // installation folder (ends with "\" once created here)
  bool folderLocked = false;  // set before showing: the folder cannot be changed
  // Set before showing: whether a folder that exists (or was just made)
  // may hold the installation. Empty when it may; otherwise why not, which
  // the dialog shows before it offers the default folder again. Without it
  // every such folder is taken.
  std::function<std::string(const std::string& folder)> refuseFolder;

 protected:
  void DoDataExchange(win32::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  // A quiet run sets nothing up: not answered, and logged.
  INT_PTR AnswerWithoutWindow() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;
  void OnHelp() override;

 private:
  void OnFolderChanged();
  void OnBrowseButton();
  void ResetFolder();
  void ShowFolderMessage(UINT text, UINT caption);
  // False (after saying why and resetting the folder) when refuseFolder
  // refuses the folder.
  bool FolderAccepted();

  StoredSchedule stored_;
  std::string defaultFolder_;
};

}  // namespace dialogs
