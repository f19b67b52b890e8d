#pragma once
// The Windows account under which the scheduled task runs (template 163).
#include <windows.h>

#include <string>

#include "resources/ids.h"
#include "win32/dialog.h"

namespace dialogs {

// True when the local system knows the user (NetUserGetInfo, level 0, with
// netapi32.dll loaded by name for the call). False also when the library or
// its entry points are missing.
bool IsKnownUser(const std::string& userName);

class AccountDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_ACCOUNT;
  explicit AccountDialog(HWND owner = nullptr);

  std::string userName;  // read after the modal call
  std::string password;

 protected:
  void DoDataExchange(win32::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  // A quiet run sets nothing up: not answered, and logged.
  INT_PTR AnswerWithoutWindow() override;
  void OnOK() override;

 private:
  // Puts the current user's name into the name field; the focus goes to the
  // password, or to the name when it cannot be read.
  void FillCurrentUser();
};

}  // namespace dialogs
