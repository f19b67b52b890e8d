/*
 * Edits the automatic-update schedule and the installation folder. The constructor seeds the
 * public fields from a StoredSchedule and the default folder. OnInitDialog fills and selects the
 * frequency and weekday lists, and DoDataExchange pairs each control with its field. OnOK checks
 * the folder, offers to create a missing one with installation security, and ends with IDOK only
 * once refuseFolder, when set, accepts it. A declined, failed or refused folder is replaced by the
 * default one; a quiet run gets the table's answer and no window.
 */
#include "dialogs/schedule_dialog.h"

#include <commctrl.h>
#include <shlobj.h>

#include "dialogs/install_folder.h"
#include "dialogs/prompt_dialogs.h"
#include "env/installation_folder.h"
#include "resources/ids.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/help.h"
#include "win32/message_box.h"
#include "win32/resources.h"
#include "win32/security.h"

namespace dialogs {

namespace {
constexpr UINT kFrequencyTexts[] = {IDS_FREQ_WEEKLY, IDS_FREQ_FOUR_WEEKS, IDS_FREQ_TWELVE_WEEKS};

}  // namespace

ScheduleDialog::ScheduleDialog(const StoredSchedule& stored, std::string defaultFolder, HWND owner)
    : win32::Dialog(kTemplate, owner), stored_(stored), defaultFolder_(std::move(defaultFolder)) {
  ::GetLocalTime(&time);
  folder = defaultFolder_;
  int hour = stored.hour;
  // Only a stored hour of 0..23 replaces it, on a fixed date with its matching weekday; a minute
  // or second outside 0..59 becomes 0, so a stored 7, -1, 75 gives 7:00:00.
  if (hour >= 0 && hour <= 23) {
    int minute = stored.minute, second = stored.second;
    time = SYSTEMTIME{};
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDay = 1;
    time.wDayOfWeek = 6;  // 1 January 2000 was a Saturday
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute >= 0 && minute <= 59 ? minute : 0);
    time.wSecond = static_cast<WORD>(second >= 0 && second <= 59 ? second : 0);
  }
  folderLocked = false;
}

void ScheduleDialog::DoDataExchange(win32::DataExchange& exchange) {
  // OnOK calls UpdateData(true) before it checks folder, so the folder it tests passes through
  // here.
  exchange.ListIndex(IDC_FREQUENCY, frequency);
  exchange.ListIndex(IDC_WEEKDAY, day);
  exchange.Time(IDC_TIME, time);
  exchange.Text(IDC_FOLDER, folder);
}

INT_PTR ScheduleDialog::AnswerWithoutWindow() {
  // The table answers the schedule settings with not answered; the answer is logged and EndCodeOf
  // turns it into the end code.
  return EndCodeOf(AnswerQuietly(QuietPrompt::ScheduleSettings));
}

BOOL ScheduleDialog::OnInitDialog() {
  // List positions must match the field numbering: the three frequency texts give 0..2, and the id
  // range IDS_SUNDAY..IDS_SATURDAY gives 0 Sunday .. 6 Saturday.
  for (UINT id : kFrequencyTexts)
    ::SendDlgItemMessageA(Handle(), IDC_FREQUENCY, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(win32::LoadResString(id).c_str()));
  for (UINT id = IDS_SUNDAY; id <= IDS_SATURDAY; ++id)
    ::SendDlgItemMessageA(Handle(), IDC_WEEKDAY, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(win32::LoadResString(id).c_str()));
  int storedFrequency = stored_.frequency;
  int storedDay = stored_.day;
  // An absent or out-of-range stored frequency selects index 1, every four weeks. An absent or
  // out-of-range day selects today's weekday, so Day -1 on a Tuesday selects 2.
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  ::SendDlgItemMessageA(Handle(), IDC_FREQUENCY, CB_SETCURSEL,
                        storedFrequency >= 0 && storedFrequency <= 2 ? storedFrequency : 1, 0);
  ::SendDlgItemMessageA(Handle(), IDC_WEEKDAY, CB_SETCURSEL,
                        storedDay >= 0 && storedDay <= 6 ? storedDay : now.wDayOfWeek, 0);
  ::SendDlgItemMessageA(Handle(), IDC_FOLDER, EM_LIMITTEXT, win32::kMaxFolderPath, 0);
  // A locked folder disables its label, edit box and browse button together.
  if (folderLocked) {
    for (int id : {IDC_FOLDER_LABEL, IDC_FOLDER, IDC_BROWSE}) EnableItem(id, false);
  }
  return TRUE;
}

bool ScheduleDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_FOLDER:
      // Keeps folder in step with every keystroke, not only at OK.
      if (code == EN_CHANGE) OnFolderChanged();
      return true;
    case IDC_BROWSE:
      OnBrowseButton();
      return true;
    default:
      return win32::Dialog::OnCommand(id, code, control);
  }
}

void ScheduleDialog::OnFolderChanged() { folder = ItemText(IDC_FOLDER); }

void ScheduleDialog::OnBrowseButton() {
  win32::ComScope com;  // the shell's browser is built on component objects
  char display[MAX_PATH] = {};
  // The browser opens on the current folder, cut to fit the buffer with its terminator.
  folder.copy(display, MAX_PATH - 1);
  BROWSEINFOA browse{};
  browse.hwndOwner = Handle();
  browse.pszDisplayName = display;
  browse.lpszTitle = "";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  LPITEMIDLIST chosen = ::SHBrowseForFolderA(&browse);
  // A null result means the user cancelled; folder stays as it was.
  if (!chosen) return;
  char path[MAX_PATH] = {};
  if (::SHGetPathFromIDListA(chosen, path)) {
    folder = path;
    SetItemText(IDC_FOLDER, folder);
  }
  ::CoTaskMemFree(chosen);  // the shell's allocator
}

void ScheduleDialog::OnHelp() { win32::ShowHelpTopic(Handle(), kHelpTopic); }

void ScheduleDialog::ShowFolderMessage(UINT text, UINT caption) {
  win32::ShowMessageBox(win32::LoadResString(text), win32::LoadResString(caption),
                        MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, Handle());
}

void ScheduleDialog::ResetFolder() {
  folder = defaultFolder_;
  SetItemText(IDC_FOLDER, folder);
}

bool ScheduleDialog::FolderAccepted() {
  // Without refuseFolder every folder is accepted; an empty refusal text also accepts.
  const std::string refusal = refuseFolder ? refuseFolder(folder) : std::string();
  if (refusal.empty()) return true;
  win32::ShowMessageBox(refusal,
                        win32::LoadResString(IDS_ERROR_CAPTION) + " InstallFolder[" + folder + "]",
                        MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, Handle());
  ResetFolder();
  return false;
}

void ScheduleDialog::OnOK() {
  UpdateData(true);
  // An unacceptable folder only gets a message: the dialog stays open with the text as typed.
  if (!IsAcceptableInstallFolder(folder)) {
    ShowFolderMessage(IDS_FOLDER_IS_ROOT, IDS_FOLDER_CAPTION);
    return;
  }
  // An existing folder is not created, so it goes straight to refuseFolder.
  if (win32::IsFolder(folder)) {
    // A folder that is there already may be anybody's.
    if (FolderAccepted()) EndDialog(IDOK);
    return;
  }
  ConfirmDialog ask(win32::LoadResString(IDS_FOLDER_CREATE_ASK),
                    win32::LoadResString(IDS_FOLDER_CAPTION), Handle());
  // Declining to create it puts the default folder back.
  if (ask.DoModal() != IDOK) {
    ResetFolder();
    return;
  }
  // Only a folder created here gets the trailing backslash; an existing one is kept as typed.
  if (folder.back() != '\\') folder += '\\';
  // A folder made for an installation gets Program Files' kind of list, and
  // Administrators as its owner: the elevated client will run what lies in it.
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  if (!CreateFolderLevels(folder, security.Attributes())) {
    ShowFolderMessage(IDS_FOLDER_CREATE_FAILED, IDS_FOLDER_FAILED_CAPTION);
    ResetFolder();
    return;
  }
  // The levels made here are the administrators'; those above them that
  // were there already may not be.
  if (FolderAccepted()) EndDialog(IDOK);
}

}  // namespace dialogs
