#pragma once
// The choice at a scheduled start (template 156): update now, not now,
// switch automatic updates off, or change the schedule.
#include <windows.h>

#include "dialogs/stored_schedule.h"
#include "resources/ids.h"
#include "win32/dialog.h"

namespace dialogs {

class ScheduledRunDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_SCHEDULED_RUN;
  static constexpr int kUpdateNow = 0;
  static constexpr int kNotNow = 1;
  static constexpr int kSwitchOff = 2;
  static constexpr int kChangeSchedule = 3;

  // Shows the next run and the frequency of the stored schedule.
  explicit ScheduledRunDialog(const StoredSchedule& stored, HWND owner = nullptr);

  int choice = kUpdateNow;   // read after the modal call
  bool installMode = false;  // set before showing: "not now" reads "close without updating"

  // Control and topic pairs of the per-control help, ended by two zeros.
  static const DWORD kHelpMap[];

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  // A quiet run's answer: update now.
  INT_PTR AnswerWithoutWindow() override;
  void OnHelpInfo(const HELPINFO& info) override;
  bool OnContextMenu(HWND window, POINT at) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  LRESULT OnItemMessage(int id, HWND item, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) override;

 private:
  void ShowScheduleTexts();
  void OnChangeScheduleButton();
  void AskToStop();
  void SetChangeButtonHot(bool hot);

  StoredSchedule stored_;
};

}  // namespace dialogs
