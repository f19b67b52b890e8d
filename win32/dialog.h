#pragma once
// A thin modal dialog over plain Win32. The caller creates the object, shows
// it with DoModal (which returns the end code) and deletes it; data members
// that the caller reads stay valid after DoModal returns. The template comes
// from the current resource module (win32/resources.h).
//
// A derived dialog overrides the handlers it needs:
//   OnInitDialog      after the data exchange into the controls
//   OnCommand         WM_COMMAND; call Dialog::OnCommand for what it does not handle
//   OnNotify          WM_NOTIFY; its result reaches the sender (DWLP_MSGRESULT)
//   OnOK / OnCancel   the OK and Cancel commands (Enter, Escape, the buttons)
//   OnClose           the window's close box (default: OnCancel)
//   OnHelp            the Help command and, by default, F1: help contents
//   OnHelpInfo        WM_HELP (F1) with its HELPINFO
//   OnContextMenu     WM_CONTEXTMENU (right click)
//   OnItemMessage     messages of controls subclassed with SubclassItem
//   OnMessage         any other message; a handled message's result reaches
//                     the sender
//   DoDataExchange    the control <-> member table used by UpdateData
//
// While UpdateData(false) writes the members into the controls, the change
// notifications this causes (EN_CHANGE, ...) reach no handler: a handler that
// read the controls back would overwrite members not yet written out.
// An exception never leaves a handler for the system: it is reported through
// win32/callback_guard.h; one thrown during initialisation ends the modal
// call with -1, like a template that cannot be loaded.
#include <windows.h>

#include <string>

namespace win32 {

// One direction of the data exchange between controls and members.
class DataExchange {
 public:
  DataExchange(HWND dialog, bool save) : dialog_(dialog), save_(save) {}
  bool Saving() const { return save_; }

  // Edit or static text.
  void Text(int id, std::string& value);
  // A number in an edit: written with "%d"; read as the leading decimal
  // digits of the text (none gives 0).
  void Number(int id, int& value);
  // Check box or radio button.
  void Check(int id, bool& value);
  // Selected index of a list box style combo box (-1: none).
  void ListIndex(int id, int& value);
  // Time of a date-time picker.
  void Time(int id, SYSTEMTIME& value);

 private:
  HWND dialog_;
  bool save_;
};

class Dialog {
 public:
  Dialog(UINT templateId, HWND owner);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Shows the dialog modally; returns its end code, or -1 when the template
  // cannot be loaded or the window cannot be created. While dialogs are
  // windowless (SetWindowlessDialogs) no window is made: the dialog's
  // AnswerWithoutWindow gives the end code instead.
  INT_PTR DoModal();

  HWND Handle() const { return window_; }
  UINT TemplateId() const { return templateId_; }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual bool OnCommand(int id, int code, HWND control);
  // True when handled; `result` is then the answer to the sender.
  virtual bool OnNotify(int /*id*/, NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnClose() { OnCancel(); }
  virtual void OnHelp();
  virtual void OnHelpInfo(const HELPINFO& /*info*/) { OnHelp(); }
  virtual bool OnContextMenu(HWND /*window*/, POINT /*at*/) { return false; }
  virtual LRESULT OnItemMessage(int /*id*/, HWND /*item*/, UINT /*message*/, WPARAM /*wParam*/,
                                LPARAM /*lParam*/, bool& /*handled*/) {
    return 0;
  }
  // Set `handled` to answer the message with the returned result.
  virtual LRESULT OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                            bool& /*handled*/) {
    return 0;
  }
  virtual void DoDataExchange(DataExchange& /*exchange*/) {}
  // The end code of a windowless DoModal, with the members the caller reads
  // set as its answer would set them. By default a dialog has no answer
  // without a person and ends as one that could not be shown (-1).
  virtual INT_PTR AnswerWithoutWindow();
  // Runs the dialog as a message-only window, never shown, until it ends:
  // for a dialog whose work goes on without a person (messages posted to
  // it from other threads still arrive). -1 when it cannot be made.
  INT_PTR RunMessageOnly();

  // Runs DoDataExchange: save = true reads the controls into the members.
  void UpdateData(bool save);
  void EndDialog(INT_PTR code);

  HWND Item(int id) const { return ::GetDlgItem(window_, id); }
  std::string ItemText(int id) const;
  void SetItemText(int id, const std::string& text);
  void EnableItem(int id, bool enable);
  bool IsItemEnabled(int id) const;
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  // Moves the focus the way the dialog manager does (default button follows).
  void FocusItem(int id);
  // Routes the control's messages to OnItemMessage until it is destroyed.
  void SubclassItem(int id);

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ItemProcedure(HWND item, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR dialog);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // A dialog procedure answers most messages through DWLP_MSGRESULT and a
  // few directly; this returns what the procedure must return.
  INT_PTR Answer(UINT message, LRESULT result);

  UINT templateId_;
  HWND owner_;
  HWND window_ = nullptr;
  bool writingControls_ = false;  // inside UpdateData(false)
  // RunMessageOnly's window ends through EndDialog, which records the code.
  bool messageOnly_ = false;
  bool messageOnlyEnded_ = false;
  INT_PTR messageOnlyCode_ = -1;
};

// Process-wide: while set, no dialog of ours makes a window (a run that
// nobody watches: every prompt gets its documented answer). Set once at
// start-up, before any worker thread exists.
void SetWindowlessDialogs(bool windowless);
bool WindowlessDialogs();

// The common controls our templates use (progress bar, animation, date and
// time picker); registered once per process.
void InitDialogControls();

// The text of a window or control; empty for none.
std::string WindowText(HWND window);

}  // namespace win32
