#pragma once
// The client's simple prompts: a question or retry prompt with a text and a
// title, an information message, and the choice at the first start.
#include <windows.h>

#include <string>

#include "dialogs/quiet_answers.h"
#include "resources/ids.h"
#include "win32/dialog.h"

namespace dialogs {

// A prompt with a text (control 1009) and a window title, on one of two
// templates: ConfirmDialog (142, Yes/No) or DiskFullDialog (141, Retry/Cancel).
// Ends with IDOK (yes, retry) or IDCANCEL.
class PromptDialog : public win32::Dialog {
 public:
  PromptDialog(UINT templateId, HWND owner, std::string text, std::string title);

  std::string text;
  std::string title;
  // What the prompt is asked for, for its answer in a quiet run: by
  // default the template's (a cancel question, a full disk).
  QuietPrompt quietPrompt;

 protected:
  BOOL OnInitDialog() override;
  INT_PTR AnswerWithoutWindow() override;
};

class ConfirmDialog : public PromptDialog {
 public:
  static constexpr UINT kTemplate = IDD_CONFIRM;
  ConfirmDialog(std::string promptText, std::string promptTitle, HWND owner = nullptr)
      : PromptDialog(kTemplate, owner, std::move(promptText), std::move(promptTitle)) {}
};

class DiskFullDialog : public PromptDialog {
 public:
  static constexpr UINT kTemplate = IDD_DISK_FULL;
  DiskFullDialog(std::string promptText, std::string promptTitle, HWND owner = nullptr)
      : PromptDialog(kTemplate, owner, std::move(promptText), std::move(promptTitle)) {}
};

// Information with an OK button (template 152).
class MessageDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_MESSAGE;
  explicit MessageDialog(std::string text, HWND owner = nullptr);

  std::string text;

 protected:
  BOOL OnInitDialog() override;
  INT_PTR AnswerWithoutWindow() override;
};

// First start without an installation (template 162): IDOK = set up a
// schedule first (button 6), IDCANCEL = update now (button 7, Escape, close).
class FirstRunDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_FIRST_RUN;
  explicit FirstRunDialog(HWND owner = nullptr);

 protected:
  bool OnCommand(int id, int code, HWND control) override;
  INT_PTR AnswerWithoutWindow() override;
};

// The end code a windowless prompt gives for a quiet answer: IDOK for the
// ones that agree, IDCANCEL for the ones that decline, -1 for none.
INT_PTR EndCodeOf(QuietAnswer answer);

}  // namespace dialogs
