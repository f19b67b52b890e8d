/*
 * Maps quiet answers to dialog end codes and implements the simple prompts. PromptDialog shows a
 * text and title, with an icon chosen by its template. MessageDialog shows an information text,
 * and FirstRunDialog maps its Yes and No buttons to OK and Cancel. Each AnswerWithoutWindow passes
 * its prompt kind to AnswerQuietly and turns the answer into an end code with EndCodeOf, so quiet
 * and shown runs end with the same codes.
 */
#include "dialogs/prompt_dialogs.h"

#include "resources/ids.h"

namespace dialogs {

// Accepting answers give IDOK and refusing ones give IDCANCEL; NotAnswered gives -1, the code for
// a failed dialog call, and sets the last error to ERROR_CANCELLED.
INT_PTR EndCodeOf(QuietAnswer answer) {
  switch (answer) {
    case QuietAnswer::AsStored:
    case QuietAnswer::UpdateNow:
    case QuietAnswer::Yes:
    case QuietAnswer::Logged:
      return IDOK;
    case QuietAnswer::Stop:
    case QuietAnswer::No:
    case QuietAnswer::GiveUp:
    case QuietAnswer::Skipped:
      return IDCANCEL;
    case QuietAnswer::NotAnswered:
      break;
  }
  ::SetLastError(ERROR_CANCELLED);
  return -1;
}

PromptDialog::PromptDialog(UINT templateId, HWND owner, std::string text_, std::string title_)
    : win32::Dialog(templateId, owner),
      text(std::move(text_)),
      title(std::move(title_)),
      quietPrompt(templateId == IDD_DISK_FULL ? QuietPrompt::DiskFull
                                              : QuietPrompt::CancelConfirm) {}

INT_PTR PromptDialog::AnswerWithoutWindow() {
  // The text is handed on with the answer.
  return EndCodeOf(AnswerQuietly(quietPrompt, text));
}

INT_PTR MessageDialog::AnswerWithoutWindow() {
  return EndCodeOf(AnswerQuietly(QuietPrompt::Message, text));
}

INT_PTR FirstRunDialog::AnswerWithoutWindow() {
  return EndCodeOf(AnswerQuietly(QuietPrompt::FirstRun));
}

BOOL PromptDialog::OnInitDialog() {
  SetItemText(IDC_PROMPT_TEXT, text);
  ::SetWindowTextA(Handle(), title.c_str());
  // A question, or a warning for the retry prompt.
  LPCSTR icon = TemplateId() == ConfirmDialog::kTemplate ? IDI_QUESTION : IDI_EXCLAMATION;
  ::SendDlgItemMessageA(Handle(), IDC_PROMPT_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(::LoadIconA(nullptr, icon)), 0);
  // TRUE lets the dialog manager give the focus to the default control.
  return TRUE;
}

MessageDialog::MessageDialog(std::string text_, HWND owner)
    : win32::Dialog(kTemplate, owner), text(std::move(text_)) {}

BOOL MessageDialog::OnInitDialog() {
  ::SendDlgItemMessageA(Handle(), IDC_PROMPT_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(::LoadIconA(nullptr, IDI_ASTERISK)), 0);
  SetItemText(IDC_PROMPT_TEXT, text);
  return TRUE;
}

FirstRunDialog::FirstRunDialog(HWND owner) : win32::Dialog(kTemplate, owner) {}

// Yes and No end with OK and Cancel, the same codes that EndCodeOf gives for a quiet Yes or No.
bool FirstRunDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDYES:
      EndDialog(IDOK);
      return true;
    case IDNO:
      EndDialog(IDCANCEL);
      return true;
    default:
      return win32::Dialog::OnCommand(id, code, control);
  }
}

}  // namespace dialogs
