// Renders every dialog template of one resource library to a bitmap file, for
// people to look at: dialog_shots.exe GELVANE_DLL OUTPUT_FOLDER.
// Each template is created modeless and filled with the texts the programs put
// into it at run time (taken from the same library), then shown and copied
// from the screen into <template number>.bmp.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "resources/ids.h"
#include "testing/window_picture.h"
#include "win32/dialog.h"
#include "win32/handles.h"

namespace {

// Set by main before any dialog exists and valid until main returns, since libraryModule owns it;
// read by Res, Fill and DrawPictureButton.
HMODULE library;

std::string Res(UINT id) {
  char text[2048] = {};
  // LoadStringA returns the number of characters copied, 0 for a missing id, so an absent string
  // gives an empty text; longer texts are cut at 2047 characters.
  int n = ::LoadStringA(library, id, text, sizeof text);
  return std::string(text, n > 0 ? n : 0);
}

void SetText(HWND dialog, int id, const std::string& text) {
  ::SetDlgItemTextA(dialog, id, text.c_str());
}

void SetIcon(HWND dialog, int id, LPCSTR icon) {
  ::SendDlgItemMessageA(dialog, id, STM_SETICON,
                        reinterpret_cast<WPARAM>(::LoadIconA(nullptr, icon)), 0);
}

// Only the first "%s" is replaced, so two placeholders are filled by nesting calls in order: "%s
// at %s" with "Monday", then "7:05:30", gives "Monday at 7:05:30".
std::string Replace(std::string text, const std::string& value) {
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// The run-time contents of each template.
void Fill(HWND dialog, UINT id) {
  // Templates without a case here, such as IDD_LAUNCHER_ABOUT and IDD_FIRST_RUN, are shot with
  // only what the template itself holds.
  switch (id) {
    case IDD_FAILURE_CHOICE:
      SetIcon(dialog, IDC_FAILURE_ICON, IDI_EXCLAMATION);
      break;
    case IDD_DISK_FULL:
      SetIcon(dialog, IDC_PROMPT_ICON, IDI_EXCLAMATION);
      SetText(dialog, IDC_PROMPT_TEXT, Res(IDS_DISK_FULL_TEXT));
      ::SetWindowTextA(dialog, Res(IDS_DISK_FULL_TITLE).c_str());
      break;
    case IDD_CONFIRM:
      SetIcon(dialog, IDC_PROMPT_ICON, IDI_QUESTION);
      SetText(dialog, IDC_PROMPT_TEXT, Res(IDS_HANGUP_TEXT));
      ::SetWindowTextA(dialog, Res(IDS_HANGUP_TITLE).c_str());
      break;
    case IDD_MESSAGE:
      SetIcon(dialog, IDC_PROMPT_ICON, IDI_ASTERISK);
      SetText(dialog, IDC_PROMPT_TEXT, Res(IDS_UP_TO_DATE));
      break;
    case IDD_SCHEDULE:
      // Each Res(s) temporary lives to the end of the full expression, so its pointer stays valid
      // during the message; index 2, selected below, is the third entry, the twelve-week one that
      // IDD_SCHEDULED_RUN's sentence names.
      for (UINT s : {IDS_FREQ_WEEKLY, IDS_FREQ_FOUR_WEEKS, IDS_FREQ_TWELVE_WEEKS})
        ::SendDlgItemMessageA(dialog, IDC_FREQUENCY, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(Res(s).c_str()));
      // Assumes the weekday string ids run consecutively from IDS_SUNDAY to IDS_SATURDAY.
      for (UINT s = IDS_SUNDAY; s <= IDS_SATURDAY; ++s)
        ::SendDlgItemMessageA(dialog, IDC_WEEKDAY, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(Res(s).c_str()));
      ::SendDlgItemMessageA(dialog, IDC_FREQUENCY, CB_SETCURSEL, 2, 0);
      ::SendDlgItemMessageA(dialog, IDC_WEEKDAY, CB_SETCURSEL, 3, 0);
      SetText(dialog, IDC_FOLDER, "C:\\Program Files\\Quorvex\\Install");
      break;
    case IDD_SCHEDULED_RUN: {
      ::CheckRadioButton(dialog, IDC_UPDATE_NOW, IDC_SWITCH_OFF, IDC_UPDATE_NOW);
      SYSTEMTIME day{2027, 5, 1, 3, 0, 0, 0, 0};
      char date[128] = {};
      ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &day, nullptr, date, sizeof date);
      std::string next = Replace(Replace(Res(IDS_NEXT_RUN), date), "7:05:30");
      SetText(dialog, IDC_NEXT_RUN, next);
      SetText(dialog, IDC_FREQUENCY_SENTENCE,
              Res(IDS_SCHEDULE_SENTENCE) + Res(IDS_FREQ_TWELVE_WEEKS) + ".");
      break;
    }
    case IDD_ACCOUNT:
      SetText(dialog, IDC_USER_NAME, "Administrator");
      SetText(dialog, IDC_PASSWORD, "password");
      break;
    case IDD_PROGRESS: {
      ::SetWindowTextA(dialog, Res(IDS_TRANSFER_TITLE).c_str());
      SetText(dialog, IDC_PROGRESS_STATUS, Res(IDS_TRANSFER_STATUS) + "Drivers\\pcl6.dl_");
      ::SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 300);
      ::SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, 120, 0);
      // With the range 0 to 300 and position 120 set above, the bar is 40 percent full, matching
      // this counter.
      SetText(dialog, IDC_PROGRESS_COUNTER, "120 / 300 KB");
      // ACM_OPENA takes the clip from the library passed as WPARAM; ACM_PLAY with one repeat from
      // frame 8 to frame 8 shows a single still frame, so the picture does not depend on when the
      // screen is copied.
      HWND animation = ::GetDlgItem(dialog, IDC_PROGRESS_ANIMATION);
      ::SendMessageA(animation, ACM_OPENA, reinterpret_cast<WPARAM>(library),
                     reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_CLIP_TRANSFER)));
      ::SendMessageA(animation, ACM_PLAY, 1, MAKELPARAM(8, 8));
      break;
    }
    // Procedure handles no WM_COMMAND, so checking IDC_USE_PROXY enables nothing; the proxy fields
    // are enabled by hand.
    case IDD_CONNECTION:
      ::CheckDlgButton(dialog, IDC_USE_PROXY, BST_CHECKED);
      for (int c : {IDC_PROXY_HOST_LABEL, IDC_PROXY_PORT_LABEL, IDC_PROXY_HOST, IDC_PROXY_PORT})
        ::EnableWindow(::GetDlgItem(dialog, c), TRUE);
      SetText(dialog, IDC_PROXY_HOST, "proxy.example.com");
      SetText(dialog, IDC_PROXY_PORT, "8080");
      break;
    case IDD_LAUNCHER_MAIN: {
      HICON icon = ::LoadIconA(library, MAKEINTRESOURCEA(IDI_QUORVEX));
      ::SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      ::SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      break;
    }
    default:
      break;
  }
}

// The launcher's picture buttons: the bitmap named by the caption and state.
void DrawPictureButton(const DRAWITEMSTRUCT& item) {
  // The caption (at most 63 characters) plus a state letter names a bitmap resource, tested in the
  // order X disabled, D pressed, F focused, else U: a pressed button captioned "Run" loads "RunD";
  // without that bitmap the button stays undrawn.
  char caption[64] = {};
  ::GetWindowTextA(item.hwndItem, caption, sizeof caption);
  std::string name = caption;
  name += (item.itemState & ODS_DISABLED) ? "X"
          : (item.itemState & ODS_SELECTED) ? "D"
          : (item.itemState & ODS_FOCUS)    ? "F"
                                             : "U";
  win32::GdiObject bitmap(::LoadImageA(library, name.c_str(), IMAGE_BITMAP, 0, 0, 0));
  if (!bitmap) return;
  win32::MemoryDc memory(::CreateCompatibleDC(item.hDC));
  // memory, declared after bitmap, is destroyed before it, and the old object is put back first,
  // so the bitmap is selected into no DC when it is deleted.
  HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
  BITMAP info;
  ::GetObjectA(bitmap.get(), sizeof info, &info);
  ::BitBlt(item.hDC, 0, 0, info.bmWidth, info.bmHeight, memory.get(), 0, 0, SRCCOPY);
  ::SelectObject(memory.get(), old);
}

// WM_INITDIALOG's lParam is the template id given to CreateDialogParamA; returning FALSE for other
// messages leaves them to the default dialog processing.
INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Fill(dialog, static_cast<UINT>(lParam));
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    DrawPictureButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return FALSE;
}

// Runs messages for at least `milliseconds` so windows can paint before the screen is copied; the
// unsigned subtraction stays right across a GetTickCount wrap.
void Pump(DWORD milliseconds) {
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < milliseconds) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::Sleep(10);
  }
}

// The test display has no window manager: ask Wine to draw the frames and
// captions itself for this program, as Windows would. Wine reads this when
// the first window is made.
void DrawOwnFrames() {
  // Without the key nothing is written; each value's size of 2 covers "N" and its terminating
  // null.
  win32::RegKey key;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\dialog_shots.exe\\X11 Driver",
                        0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return;
  ::RegSetValueExA(key.get(), "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  ::RegSetValueExA(key.get(), "Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
}

}  // namespace

// Exits 2 for wrong arguments, and 1 if the library fails to load or any template fails; a failed
// template does not stop the others from being shot.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dialog_shots GELVANE_DLL OUTPUT_FOLDER\n");
    return 2;
  }
  DrawOwnFrames();
  win32::InitDialogControls();
  win32::Module libraryModule(::LoadLibraryA(argv[1]));
  library = libraryModule.get();
  if (!library) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  const UINT templates[] = {IDD_LAUNCHER_ABOUT, IDD_FAILURE_CHOICE, IDD_DISK_FULL, IDD_CONFIRM,
                            IDD_MESSAGE,        IDD_SCHEDULE,       IDD_SCHEDULED_RUN,
                            IDD_FIRST_RUN,      IDD_ACCOUNT,        IDD_PROGRESS,
                            IDD_CONNECTION,     IDD_LAUNCHER_MAIN,  IDD_LAUNCHER_INTERNET};
  int failures = 0;
  for (UINT id : templates) {
    HWND dialog = ::CreateDialogParamA(library, MAKEINTRESOURCEA(id), nullptr, &Procedure, id);
    if (!dialog) {
      std::fprintf(stderr, "template %u: cannot create (%lu)\n", id, ::GetLastError());
      ++failures;
      continue;
    }
    RECT frame;
    ::GetWindowRect(dialog, &frame);
    // The size is read before moving and SWP_NOSIZE keeps it, so the area copied at 16,16 is
    // exactly the window with its frame; HWND_TOPMOST puts it above other windows.
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(dialog, HWND_TOPMOST, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(dialog);
    Pump(400);
    win32::ScreenDc screen(::GetDC(nullptr));
    // Folder "shots" and template 101 give "shots\101.bmp".
    std::string path = std::string(argv[2]) + "\\" + std::to_string(id) + ".bmp";
    const auto picture = testing_support::CaptureArea(screen.get(), 16, 16, width, height);
    if (!picture || !testing_support::SaveBmp(*picture, path)) {
      std::fprintf(stderr, "template %u: cannot write %s\n", id, path.c_str());
      ++failures;
    }
    ::DestroyWindow(dialog);
    // Lets the destroyed dialog vanish and the screen repaint before the next one is shown.
    Pump(50);
  }
  return failures ? 1 : 0;
}
