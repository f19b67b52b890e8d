/*
 * Runs the launcher's main dialog and records the user's pick in `choice` and `optionOn` rather
 * than in the end code. A click or Enter on each picture button reaches the same handler. Escape
 * and the close box go through the cancel question. Help comes from the help button, or per
 * control from F1 and the context menu by way of kHelpMap. The dialog draws its picture buttons on
 * WM_DRAWITEM, paints its own icon when minimised, and adds an About item to the system menu.
 */
#include "launcher/main_dialog.h"

#include "dialogs/enter_key.h"
#include "launcher/cancel_question.h"
#include "launcher/own_texts.h"
#include "launcher/texts.h"
#include "resources/ids.h"
#include "win32/help.h"
#include "win32/resources.h"

namespace launcher {
namespace {

constexpr DWORD kNoHelp = static_cast<DWORD>(-1);
// Control and help topic pairs, ended by two zeros: only the option has a topic.
const DWORD kHelpMap[] = {
    IDC_LAUNCHER_OPTION,       100,
    IDC_LAUNCHER_TITLE,        kNoHelp,
    IDC_LAUNCHER_TEXT,         kNoHelp,
    IDC_LAUNCHER_FIRST_LABEL,  kNoHelp,
    IDC_LAUNCHER_SECOND_LABEL, kNoHelp,
    IDC_LAUNCHER_FIRST,        kNoHelp,
    IDC_LAUNCHER_SECOND,       kNoHelp,
    IDC_LAUNCHER_HELP,         kNoHelp,
    IDD_LAUNCHER_MAIN,         kNoHelp,
    0,                         0,
};

}  // namespace

MainDialog::MainDialog() : win32::Dialog(kTemplate, nullptr) {}

BOOL MainDialog::OnInitDialog() {
  // Both fields are reset on every showing, so a second modal run of the same object starts again
  // from install with the option off.
  choice = kChoiceInstall;
  optionOn = false;
  helpButton_.Attach(Handle(), IDC_LAUNCHER_HELP);
  installButton_.Attach(Handle(), IDC_LAUNCHER_FIRST);
  updateButton_.Attach(Handle(), IDC_LAUNCHER_SECOND);
  // Enter on a picture button does what the button does.
  for (int id : {IDC_LAUNCHER_HELP, IDC_LAUNCHER_FIRST, IDC_LAUNCHER_SECOND}) SubclassItem(id);
  AddAboutItem();
  SetIcons();
  return TRUE;
}

void MainDialog::AddAboutItem() {
  HMENU menu = ::GetSystemMenu(Handle(), FALSE);
  std::string text = LibraryText(IDS_ABOUT_MENU, IDS_OWN_ABOUT_MENU);
  // Without a system menu, or with an empty text, the menu is left untouched, separator included.
  if (!menu || text.empty()) return;
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu, MF_STRING, kAboutCommand, text.c_str());
}

void MainDialog::SetIcons() {
  // Icons loaded from resources belong to the system: nothing to destroy.
  icon_ = ::LoadIconA(win32::ResourceModule(), MAKEINTRESOURCEA(IDI_QUORVEX));
  HICON smallIcon = static_cast<HICON>(
      ::LoadImageA(win32::ResourceModule(), MAKEINTRESOURCEA(IDI_QUORVEX), IMAGE_ICON,
                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  ::SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon ? smallIcon : icon_));
}

bool MainDialog::OnCommand(int id, int code, HWND control) {
  // Only clicks are handled here; other notifications go to the base dialog.
  if (code != BN_CLICKED) return win32::Dialog::OnCommand(id, code, control);
  switch (id) {
    case IDC_LAUNCHER_FIRST:
      OnInstall();
      return true;
    case IDC_LAUNCHER_SECOND:
      OnUpdate();
      return true;
    case IDC_LAUNCHER_HELP:
      OnHelpButton();
      return true;
    case IDC_LAUNCHER_OPTION:
      // The option is tracked by toggling on each click, not read from the check box when the
      // dialog ends.
      optionOn = !optionOn;
      return true;
    default:
      return win32::Dialog::OnCommand(id, code, control);
  }
}

void MainDialog::OnInstall() {
  // Install and update both end the dialog at once, without the cancel question.
  choice = kChoiceInstall;
  EndDialog(IDCANCEL);
}

void MainDialog::OnUpdate() {
  choice = kChoiceUpdate;
  EndDialog(IDOK);
}

void MainDialog::OnHelpButton() { win32::ShowHelpContents(Handle()); }

// Escape, the close box and Alt+F4 end the launcher only when the user says so.
void MainDialog::OnCancel() {
  // A declined question leaves `choice` as it was and keeps the dialog open.
  if (!ConfirmCancel(Handle())) return;
  choice = kChoiceCancelled;
  EndDialog(IDCANCEL);
}

void MainDialog::OnAbout() {
  win32::Dialog about(IDD_LAUNCHER_ABOUT, Handle());
  about.DoModal();
}

void MainDialog::OnHelpInfo(const HELPINFO& info) { win32::ShowControlHelp(info, kHelpMap); }

bool MainDialog::OnContextMenu(HWND window, POINT) {
  win32::ShowContextMenuHelp(window, kHelpMap);
  return true;
}

LRESULT MainDialog::OnItemMessage(int id, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                  bool& handled) {
  LRESULT result = 0;
  // The switch below acts only when TakeEnterKey reports Enter. For any other message, its result
  // is returned as it stands.
  if (!dialogs::TakeEnterKey(message, wParam, lParam, handled, result)) return result;
  switch (id) {
    case IDC_LAUNCHER_FIRST:
      OnInstall();
      break;
    case IDC_LAUNCHER_SECOND:
      OnUpdate();
      break;
    case IDC_LAUNCHER_HELP:
      // Help, and the dialog stays: Enter on the help button must not also
      // take the dialog's default course, which would start the installer.
      OnHelpButton();
      break;
    default:
      break;
  }
  return result;
}

const PictureButton* MainDialog::ButtonFor(int id) const {
  switch (id) {
    case IDC_LAUNCHER_HELP:
      return &helpButton_;
    case IDC_LAUNCHER_FIRST:
      return &installButton_;
    case IDC_LAUNCHER_SECOND:
      return &updateButton_;
    default:
      return nullptr;
  }
}

void MainDialog::PaintMinimised() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(Handle(), &paint);
  ::SendMessageA(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT area;
  ::GetClientRect(Handle(), &area);
  // Centres the icon, with the +1 rounding an odd remainder up. For example, a 37-pixel-wide area
  // and a 32-pixel icon give x = 3.
  int x = (area.right - area.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (area.bottom - area.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, icon_);
  ::EndPaint(Handle(), &paint);
}

LRESULT MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a system command's wParam, so they are masked off
      // before the comparison with kAboutCommand.
      if ((wParam & 0xFFF0) == kAboutCommand) {
        handled = true;
        OnAbout();
        return 0;
      }
      // Unhandled cases return FALSE and leave `handled` unchanged, so the message goes on to the
      // caller's own handling.
      return FALSE;
    case WM_DRAWITEM:
      if (const PictureButton* button = ButtonFor(static_cast<int>(wParam))) {
        handled = true;
        // WM_DRAWITEM carries the control's id in wParam and the DRAWITEMSTRUCT in lParam. Ids
        // other than the three picture buttons fall through unhandled.
        button->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_PAINT:
      if (::IsIconic(Handle())) {
        handled = true;
        PaintMinimised();
        return 0;
      }
      return FALSE;
    case WM_QUERYDRAGICON:
      handled = true;
      return reinterpret_cast<LRESULT>(icon_);
    default:
      return FALSE;
  }
}

}  // namespace launcher
