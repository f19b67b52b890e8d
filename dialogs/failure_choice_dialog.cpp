/*
 * Offers three answers when the update server fails: install locally, try again, or stop. The
 * cause only changes the title and text shown. Each answer is stored in `choice` and the dialog
 * ends with IDCANCEL, except OK, which keeps the current choice. A quiet run accepts only a stop.
 */
#include "dialogs/failure_choice_dialog.h"

#include "dialogs/enter_key.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/quiet_answers.h"
#include "resources/ids.h"
#include "win32/help.h"
#include "win32/resources.h"

namespace dialogs {

FailureChoiceDialog::FailureChoiceDialog(HWND owner, Cause cause)
    : win32::Dialog(kTemplate, owner), cause_(cause) {}

BOOL FailureChoiceDialog::OnInitDialog() {
  // NoConnection keeps the template's own title and text.
  if (cause_ == Cause::RefusedFile) {
    ::SetWindowTextA(Handle(), win32::LoadResString(IDS_REFUSED_TITLE).c_str());
    ::SetDlgItemTextA(Handle(), IDC_FAILURE_TEXT, win32::LoadResString(IDS_REFUSED_TEXT).c_str());
  }
  ::SendDlgItemMessageA(Handle(), IDC_FAILURE_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(::LoadIconA(nullptr, IDI_EXCLAMATION)), 0);
  // Subclassing routes the help button's messages through OnItemMessage, where Enter is taken.
  SubclassItem(IDC_HELP_BUTTON);
  return TRUE;
}

bool FailureChoiceDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_LOCAL_INSTALL:
      OnLocalInstallButton();
      return true;
    case IDC_TRY_AGAIN:
      OnTryAgainButton();
      return true;
    case IDC_HELP_BUTTON:
      OnHelpButton();
      return true;
    default:
      return win32::Dialog::OnCommand(id, code, control);
  }
}

// Both answers close with the cancel code: the caller reads only `choice`.
void FailureChoiceDialog::OnLocalInstallButton() {
  choice = kLocalInstall;
  // IDCANCEL is used here too, so a caller that tests the end code cannot tell the answers apart.
  EndDialog(IDCANCEL);
}

void FailureChoiceDialog::OnTryAgainButton() {
  choice = kTryAgain;
  EndDialog(IDCANCEL);
}

void FailureChoiceDialog::OnHelpButton() { win32::ShowHelpContents(Handle()); }

// The OK command keeps the choice as it is.
void FailureChoiceDialog::OnOK() { EndDialog(IDOK); }

// Cancel, Escape and the close box: stop.
void FailureChoiceDialog::OnCancel() {
  // This overrides the default kLocalInstall, so closing the window never means a local install.
  choice = kStop;
  EndDialog(IDCANCEL);
}

INT_PTR FailureChoiceDialog::AnswerWithoutWindow() {
  const QuietAnswer answer = AnswerQuietly(
      QuietPrompt::FailureChoice,
      cause_ == Cause::RefusedFile ? "a file was refused" : "no connection");
  // Any quiet answer other than Stop becomes NotAnswered, which gives -1, and `choice` stays as it
  // was.
  if (answer != QuietAnswer::Stop) return EndCodeOf(QuietAnswer::NotAnswered);
  choice = kStop;
  // This is the same code that EndCodeOf gives for Stop.
  return IDCANCEL;
}

LRESULT FailureChoiceDialog::OnItemMessage(int id, HWND, UINT message, WPARAM wParam,
                                           LPARAM lParam, bool& handled) {
  LRESULT result = 0;
  // Enter on the focused help button opens the help contents, just as a click does.
  if (id == IDC_HELP_BUTTON && TakeEnterKey(message, wParam, lParam, handled, result))
    OnHelpButton();
  return result;
}

}  // namespace dialogs
