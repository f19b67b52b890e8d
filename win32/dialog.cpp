/*
 * Runs resource-template dialogs through one static dialog procedure that finds the Dialog object
 * in DWLP_USER, stored on WM_INITDIALOG, calls the virtual Dispatch, and turns exceptions into
 * reports. Dispatch routes messages to the On hooks, and Answer returns a result either directly
 * or through DWLP_MSGRESULT, as the message requires. DataExchange moves member values to the
 * controls or back, and while UpdateData writes them, writingControls_ makes Dispatch ignore the
 * notifications this causes. A dialog runs modally, as a message-only window with its own loop, or
 * not at all when windowless dialogs are set for the process, and EndDialog ends whichever is
 * running.
 */
#include "win32/dialog.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "win32/callback_guard.h"
#include "win32/help.h"
#include "win32/posted_payload.h"
#include "win32/resources.h"

namespace win32 {

std::string WindowText(HWND window) {
  if (!window) return {};
  // GetWindowTextA alone, into a buffer grown until the text fits with room
  // to spare (a double-byte character is never split, so a cut text may end
  // two short). For a window of another process it reads the title the
  // system keeps and sends no message: a program that does not answer cannot
  // hold the caller up.
  std::string text(256, '\0');
  for (;;) {
    int n = ::GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    // A count within two of the buffer size may be a cut text: with 256 bytes, n = 253 returns,
    // while n = 254 doubles the buffer to 512 and reads again.
    if (n < static_cast<int>(text.size()) - 2) {
      // A count of 0 or less, an empty text or a failure, gives an empty string.
      text.resize(n > 0 ? static_cast<size_t>(n) : 0);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

namespace {

// The leading decimal digits of a text, after optional blanks and a sign.
int LeadingNumber(const std::string& text) {
  // Text with no leading number gives 0; anything after the digits is ignored, so "12abc" gives
  // 12.
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

void InitDialogControls() {
  // A static local, so registration runs once per process, on the first call, thread-safely by C++
  // rules; its result is not checked again.
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES |
                                                        ICC_ANIMATE_CLASS | ICC_PROGRESS_CLASS};
    return ::InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)done;
}

// ---- DataExchange

void DataExchange::Text(int id, std::string& value) {
  HWND item = ::GetDlgItem(dialog_, id);
  if (save_) {
    value = WindowText(item);
  } else if (WindowText(item) != value) {
    // Only a real change, so that edit controls report no needless EN_CHANGE.
    ::SetWindowTextA(item, value.c_str());
  }
}

void DataExchange::Number(int id, int& value) {
  if (save_) {
    value = LeadingNumber(WindowText(::GetDlgItem(dialog_, id)));
  } else {
    // Going through Text means an unchanged number causes no SetWindowTextA.
    std::string text = Format("%d", value);
    Text(id, text);
  }
}

void DataExchange::Check(int id, bool& value) {
  if (save_) {
    value = ::IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
  } else {
    ::CheckDlgButton(dialog_, id, value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void DataExchange::ListIndex(int id, int& value) {
  if (save_) {
    // CB_ERR (-1) is stored when nothing is selected.
    value = static_cast<int>(::SendDlgItemMessageA(dialog_, id, CB_GETCURSEL, 0, 0));
  } else {
    ::SendDlgItemMessageA(dialog_, id, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
  }
}

void DataExchange::Time(int id, SYSTEMTIME& value) {
  HWND item = ::GetDlgItem(dialog_, id);
  if (save_) {
    SYSTEMTIME read{};
    // A control showing no date (GDT_NONE), or a failed read, leaves value as it was.
    if (::SendMessageA(item, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&read)) == GDT_VALID)
      value = read;
  } else {
    ::SendMessageA(item, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
  }
}

// ---- Dialog

Dialog::Dialog(UINT templateId, HWND owner) : templateId_(templateId), owner_(owner) {}

Dialog::~Dialog() = default;

namespace {
std::atomic<bool> windowlessDialogs{false};
}  // namespace

// A process-wide switch read on whichever thread calls DoModal, hence atomic.
void SetWindowlessDialogs(bool windowless) { windowlessDialogs = windowless; }
bool WindowlessDialogs() { return windowlessDialogs; }

INT_PTR Dialog::AnswerWithoutWindow() {
  ::SetLastError(ERROR_CANCELLED);
  return -1;
}

INT_PTR Dialog::RunMessageOnly() {
  InitDialogControls();
  // Set before creation: WM_INITDIALOG arrives inside CreateDialogParamA and may already call
  // EndDialog, which must see message-only mode.
  messageOnly_ = true;
  messageOnlyEnded_ = false;
  messageOnlyCode_ = -1;
  // The template's WS_VISIBLE shows nothing: a message-only window has no
  // place on any desktop and is never among the top-level windows.
  HWND window = ::CreateDialogParamA(ResourceModule(), MAKEINTRESOURCEA(templateId_),
                                     HWND_MESSAGE, &Procedure, reinterpret_cast<LPARAM>(this));
  if (!window) {
    // Back to modal mode, so a later EndDialog goes to ::EndDialog.
    messageOnly_ = false;
    return -1;
  }
  MSG message;
  // Runs until EndDialog, called from a handler dispatched here, sets messageOnlyEnded_.
  while (!messageOnlyEnded_) {
    BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
    // A GetMessage failure ends the loop; the code stays as EndDialog set it, else -1.
    if (got == -1) break;
    if (got == 0) {
      // WM_QUIT belongs to the loop outside this one.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  ::DestroyWindow(window);
  messageOnly_ = false;
  // -1 unless EndDialog ran.
  return messageOnlyCode_;
}

INT_PTR Dialog::DoModal() {
  if (WindowlessDialogs()) return AnswerWithoutWindow();
  InitDialogControls();
  return ::DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(templateId_), owner_, &Procedure,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Dialog* self;
  // Only WM_INITDIALOG carries the object pointer; messages before it find DWLP_USER empty and get
  // the default handling.
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    self->window_ = window;
  } else {
    self = reinterpret_cast<Dialog*>(::GetWindowLongPtrA(window, DWLP_USER));
  }
  if (!self) return FALSE;
  INT_PTR result = FALSE;
  try {
    result = self->Dispatch(message, wParam, lParam);
  } catch (...) {
    // 48 bytes hold the longest text: "dialog " with a 10-digit id, ", message 0x" and 8 hex
    // digits come to 38 with the terminator.
    char where[48];
    std::snprintf(where, sizeof where, "dialog %u, message 0x%04X", self->templateId_, message);
    ReportCurrentException(where);
    // A dialog that could not finish its initialisation is not shown.
    if (message == WM_INITDIALOG) self->EndDialog(-1);
    result = FALSE;
  }
  // WM_NCDESTROY is the window's last message; with window_ cleared, later calls see no window.
  if (message == WM_NCDESTROY) {
    DiscardPayloads(window);  // the system drops their messages with the window
    self->window_ = nullptr;
  }
  return result;
}

// The listed messages take the procedure's return value as their result; every other one reads it
// from DWLP_MSGRESULT, and TRUE tells the system the message was handled.
INT_PTR Dialog::Answer(UINT message, LRESULT result) {
  switch (message) {
    // These return their result directly.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return static_cast<INT_PTR>(result);
    default:
      ::SetWindowLongPtrA(window_, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Members are written to the controls first, so OnInitDialog sees them filled.
      UpdateData(false);
      return OnInitDialog();
    case WM_COMMAND:
      // A control's notification caused by writing the members out.
      if (writingControls_ && lParam) return FALSE;
      return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE
                                                                                       : FALSE;
    case WM_NOTIFY: {
      // A common control's notifications raised by the write, such as a date control reporting its
      // change, are ignored.
      if (writingControls_) return FALSE;
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      // FALSE lets the dialog manager's default handling run.
      if (!OnNotify(static_cast<int>(header->idFrom), header, result)) return FALSE;
      return Answer(message, result);
    }
    case WM_CLOSE:
      OnClose();
      // Handled here, so the dialog manager's own WM_CLOSE handling does not also run; OnClose
      // decides what follows.
      return TRUE;
    case WM_HELP:
      OnHelpInfo(*reinterpret_cast<const HELPINFO*>(lParam));
      return TRUE;
    case WM_CONTEXTMENU: {
      // The coordinates go through short so positions left of or above the primary monitor stay
      // negative, and (-1, -1) from the keyboard stays (-1, -1).
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      return OnContextMenu(reinterpret_cast<HWND>(wParam), at) ? TRUE : FALSE;
    }
    default: {
      bool handled = false;
      LRESULT result = OnMessage(message, wParam, lParam, handled);
      // An unhandled message returns FALSE and gets the default handling.
      return handled ? Answer(message, result) : FALSE;
    }
  }
}

bool Dialog::OnCommand(int id, int /*code*/, HWND /*control*/) {
  switch (id) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    case IDHELP:
      OnHelp();
      return true;
    default:
      return false;
  }
}

void Dialog::OnOK() {
  // The controls are read back into the members before the dialog ends with IDOK.
  UpdateData(true);
  EndDialog(IDOK);
}

void Dialog::OnHelp() { ShowHelpContents(window_); }

void Dialog::UpdateData(bool save) {
  DataExchange exchange(window_, save);
  if (save) {
    DoDataExchange(exchange);
    return;
  }
  // The guard puts back the earlier flag even when DoDataExchange throws, and keeps the flag set
  // through a nested write.
  struct Writing {
    bool& flag;
    bool before;
    ~Writing() { flag = before; }
  } writing{writingControls_, writingControls_};
  writingControls_ = true;
  DoDataExchange(exchange);
}

void Dialog::EndDialog(INT_PTR code) {
  if (messageOnly_) {
    // Only the first code counts; later calls just keep the loop ended.
    if (!messageOnlyEnded_) messageOnlyCode_ = code;
    messageOnlyEnded_ = true;
    return;
  }
  ::EndDialog(window_, code);
}

std::string Dialog::ItemText(int id) const { return WindowText(Item(id)); }

void Dialog::SetItemText(int id, const std::string& text) {
  ::SetDlgItemTextA(window_, id, text.c_str());
}

void Dialog::EnableItem(int id, bool enable) { ::EnableWindow(Item(id), enable ? TRUE : FALSE); }

bool Dialog::IsItemEnabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }

bool Dialog::IsChecked(int id) const { return ::IsDlgButtonChecked(window_, id) == BST_CHECKED; }

void Dialog::SetChecked(int id, bool checked) {
  ::CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// WM_NEXTDLGCTL with lParam TRUE moves focus the way the dialog manager does, updating the default
// button as well, which SetFocus would not.
void Dialog::FocusItem(int id) {
  ::SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

void Dialog::SubclassItem(int id) {
  // A missing control is skipped; the subclass id is the control id, and the Dialog pointer
  // travels as reference data.
  if (HWND item = Item(id))
    ::SetWindowSubclass(item, &ItemProcedure, static_cast<UINT_PTR>(id),
                        reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Dialog::ItemProcedure(HWND item, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR dialog) {
  // The subclass is removed on the control's last message, before the next procedure in the chain
  // sees it.
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(item, &ItemProcedure, id);
    return ::DefSubclassProc(item, message, wParam, lParam);
  }
  bool handled = false;
  LRESULT result = 0;
  try {
    result = reinterpret_cast<Dialog*>(dialog)->OnItemMessage(static_cast<int>(id), item, message,
                                                              wParam, lParam, handled);
  } catch (...) {
    char where[48];
    std::snprintf(where, sizeof where, "control %u, message 0x%04X", static_cast<unsigned>(id),
                  message);
    ReportCurrentException(where);
    handled = false;
  }
  // Messages left unhandled, and those whose handler threw, go on to the next procedure in the
  // subclass chain.
  return handled ? result : ::DefSubclassProc(item, message, wParam, lParam);
}

}  // namespace win32
