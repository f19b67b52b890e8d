#pragma once
// The choice when the update server cannot be reached (template 131), or
// when a file it sent was refused: the same answers, with a title and text
// that say which.
#include <windows.h>

#include "resources/ids.h"
#include "win32/dialog.h"

namespace dialogs {

class FailureChoiceDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_FAILURE_CHOICE;
  static constexpr int kLocalInstall = 1;  // install from the local installer
  static constexpr int kTryAgain = 2;      // try the server again
  static constexpr int kStop = 3;

  enum class Cause {
    NoConnection,  // the template's own title and text
    RefusedFile,   // a file arrived but failed its checks (strings 1090, 1091)
  };

  explicit FailureChoiceDialog(HWND owner = nullptr, Cause cause = Cause::NoConnection);

  // The answer; the end code does not carry it.
  int choice = kLocalInstall;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;
  void OnCancel() override;
  // A quiet run's answer: stop (the run ends, nothing is installed).
  INT_PTR AnswerWithoutWindow() override;
  LRESULT OnItemMessage(int id, HWND item, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) override;

 private:
  void OnLocalInstallButton();
  void OnTryAgainButton();
  void OnHelpButton();

  Cause cause_;
};

}  // namespace dialogs
