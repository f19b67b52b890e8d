/*
 * Asks for the Windows account name and password and only closes with OK once the local system
 * knows the name. OnInitDialog fills in the current user. OnOK first pulls both fields into the
 * public members through DoDataExchange, and then checks the name with IsKnownUser. An unknown
 * name shows a message and fills the current user in again, so the dialog stays open. A quiet run
 * answers through AnswerQuietly, and EndCodeOf turns that answer into the end code.
 */
#include "dialogs/account_dialog.h"

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "win32/handles.h"
#include "win32/placeholders.h"
#include "win32/resources.h"
#include "win32/system_library.h"

namespace dialogs {

bool IsKnownUser(const std::string& userName) {
  using GetInfo = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
  using FreeBuffer = DWORD(WINAPI*)(LPVOID);
  // The library is loaded again on each call, and a failed load makes the name count as unknown.
  win32::Module netapi(win32::LoadSystemLibrary("netapi32.dll"));
  if (!netapi) return false;
  auto getInfo = win32::GetEntryPoint<GetInfo>(netapi.get(), "NetUserGetInfo");
  auto freeBuffer = win32::GetEntryPoint<FreeBuffer>(netapi.get(), "NetApiBufferFree");
  if (!getInfo || !freeBuffer) return false;
  // The buffer holds 256 wide characters but the conversion may fill only 255, so the zeroed last
  // slot always ends the string; an empty name skips the conversion and passes the zeroed buffer
  // as it is.
  WCHAR name[256] = {};
  if (!userName.empty() &&
      ::MultiByteToWideChar(CP_ACP, 0, userName.c_str(), -1, name, 255) == 0)
    return false;  // longer than 255 characters
  // Locals are destroyed in reverse order, so `info` frees its buffer while netapi32.dll, and with
  // it `freeBuffer`, is still loaded.
  win32::LibraryBuffer<FreeBuffer> info(freeBuffer);  // before `netapi` goes
  // Only a zero status from the level-0 query counts as a known user; any error code gives false.
  return getInfo(nullptr, name, 0, info.put<LPBYTE>()) == 0;
}

AccountDialog::AccountDialog(HWND owner) : win32::Dialog(kTemplate, owner) {}

void AccountDialog::DoDataExchange(win32::DataExchange& exchange) {
  exchange.Text(IDC_USER_NAME, userName);
  exchange.Text(IDC_PASSWORD, password);
}

void AccountDialog::FillCurrentUser() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (::GetUserNameA(name, &size)) {
    SetItemText(IDC_USER_NAME, name);
    FocusItem(IDC_PASSWORD);
  } else {
    FocusItem(IDC_USER_NAME);
  }
}

INT_PTR AccountDialog::AnswerWithoutWindow() {
  return EndCodeOf(AnswerQuietly(QuietPrompt::Account));
}

BOOL AccountDialog::OnInitDialog() {
  FillCurrentUser();
  return FALSE;  // the focus is placed
}

void AccountDialog::OnOK() {
  UpdateData(true);
  if (IsKnownUser(userName)) {
    EndDialog(IDOK);
    return;
  }
  // A translated text: its placeholder is filled, it is not used as a format.
  MessageDialog unknown(
      win32::FillPlaceholders(win32::LoadResString(IDS_ACCOUNT_UNKNOWN), {userName}), Handle());
  unknown.DoModal();
  // This overwrites the rejected name only when the current user's name can be read; otherwise the
  // typed name stays and gets the focus.
  FillCurrentUser();
}

}  // namespace dialogs
