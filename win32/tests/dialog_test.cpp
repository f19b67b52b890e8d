/*
 * Runs test dialogs modally through Driver and checks what they leave behind. The first callback
 * passed to Run makes the modal call and gives Run its result; the second works the live window by
 * typing, clicking, sending keys and sending messages. The tests cover the data exchange, end
 * codes, a subclassed item taking Enter, help through WinHelp, through a replaceable help function
 * or through HTML pages, and answers to notifications and messages. They also cover exceptions
 * from handlers, a worker thread prompting the dialog, posted payloads and message-box ownership.
 * The help file, pages folder and help function are process-wide settings, so each help test sets
 * the ones it relies on.
 */
#include "win32/dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/import_patch.h"
#include "win32/help.h"
#include "win32/message_box.h"
#include "win32/posted_payload.h"
#include "win32/tests/dialog_driver.h"
#include "win32/tests/failure_record.h"
#include "win32/worker_thread.h"

namespace {

using dialog_testing::Driver;

// Resource id of the template every test dialog here uses. Items 10 and 15 are edits, 11 a check
// box, 12 a combo box, 13 a date-time picker and 14 a button. The failure report for a throwing
// OnInitDialog names the dialog as "dialog 500".
constexpr UINT kTemplate = 500;

// Exercises every piece of the layer: exchange of each kind, a subclassed
// button that takes the Enter key, and the handlers' order.
class LayerDialog : public win32::Dialog {
 public:
  LayerDialog() : win32::Dialog(kTemplate, nullptr) {}

  std::string text = "hello";
  int number = 42;
  bool checked = true;
  int index = 2;
  // Fields in SYSTEMTIME order: year, month, day of week, day, hour, minute, second, milliseconds.
  // Only hour, minute and second are checked after the picker is changed.
  SYSTEMTIME time{2000, 1, 6, 1, 7, 5, 30, 0};
  int itemEnterCount = 0;
  bool initialised = false;
  std::string textAtInit;

 protected:
  // Each call ties a control id to a member. As the tests use it, UpdateData(false) writes the
  // members into the controls and UpdateData(true) reads them back.
  void DoDataExchange(win32::DataExchange& exchange) override {
    exchange.Text(10, text);
    exchange.Number(15, number);
    exchange.Check(11, checked);
    exchange.ListIndex(12, index);
    exchange.Time(13, time);
  }
  BOOL OnInitDialog() override {
    // The three strings make index 2 select "two", so the shown selection can be checked against
    // the member.
    for (const char* item : {"zero", "one", "two"})
      ::SendDlgItemMessageA(Handle(), 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    UpdateData(false);  // the list was empty at the first exchange
    // Read after the second exchange, so "hello" here proves the edit already holds the member
    // while OnInitDialog runs.
    textAtInit = ItemText(10);
    initialised = true;
    // From here on, messages for item 14 pass through OnItemMessage.
    SubclassItem(14);
    return TRUE;
  }
  LRESULT OnItemMessage(int id, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) override {
    if (id != 14) return 0;
    // The dialog manager sends WM_GETDLGCODE with the pending MSG in lParam; lParam can be zero
    // when no message is attached. Answering DLGC_WANTMESSAGE for an Enter keydown keeps Enter
    // from pressing the default button, so the keydown reaches the item instead.
    if (message == WM_GETDLGCODE && lParam &&
        reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN && wParam == VK_RETURN) {
      handled = true;
      return DLGC_WANTMESSAGE;
    }
    // Counts the keydown that the WM_GETDLGCODE answer let through; the Enter test expects exactly
    // one.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
      ++itemEnterCount;
      handled = true;
    }
    return 0;
  }
};

// No template with id 4999 exists, so DoModal fails and gives -1 without any window to drive.
TEST(DialogLayer, MissingTemplateFailsTheModalCall) {
  class Missing : public win32::Dialog {
   public:
    Missing() : win32::Dialog(4999, nullptr) {}
  } missing;
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST(DialogLayer, DataGoesInAtInitialisationAndOutOnOK) {
  Driver driver;
  LayerDialog dialog;
  std::string shownText, shownNumber;
  bool shownCheck = false;
  // Starts at -1 so that a 2 can only come from the combo box.
  LRESULT shownIndex = -1;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    shownText = Driver::Text(window, 10);
    shownNumber = Driver::Text(window, 15);
    shownCheck = Driver::Checked(window, 11);
    // Read before any change, to prove the first exchange set the selection from the member.
    shownIndex = ::SendDlgItemMessageA(window, 12, CB_GETCURSEL, 0, 0);
    Driver::Type(window, 10, "changed");
    // Trailing letters after digits test how Number parses a mixed entry: only 8080 comes back.
    Driver::Type(window, 15, "8080abc");
    Driver::Click(window, 11);
    ::PostMessageA(::GetDlgItem(window, 12), CB_SETCURSEL, 0, 0);
    // 23:59:01 differs from the member's 7:05:30 in hour, minute and second, so each field is
    // proven read back from the picker.
    SYSTEMTIME later{2000, 1, 6, 1, 23, 59, 1, 0};
    ::SendMessageA(::GetDlgItem(window, 13), DTM_SETSYSTEMTIME, GDT_VALID,
                   reinterpret_cast<LPARAM>(&later));
    // OK ends the dialog with the controls read back into the members, as the checks after Run
    // show.
    Driver::Click(window, IDOK);
    EXPECT_TRUE(Driver::WaitClosed(window));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(dialog.initialised);
  EXPECT_EQ(dialog.textAtInit, "hello");
  EXPECT_EQ(shownText, "hello");
  EXPECT_EQ(shownNumber, "42");
  EXPECT_TRUE(shownCheck);
  EXPECT_EQ(shownIndex, 2);
  EXPECT_EQ(dialog.text, "changed");
  EXPECT_EQ(dialog.number, 8080);  // leading digits
  EXPECT_FALSE(dialog.checked);
  // CB_SETCURSEL was posted, so the combo box processes it before the OK click, and the read-back
  // gives index 0.
  EXPECT_EQ(dialog.index, 0);
  EXPECT_EQ(dialog.time.wHour, 23);
  EXPECT_EQ(dialog.time.wMinute, 59);
  EXPECT_EQ(dialog.time.wSecond, 1);
}

// One way of closing the dialog: a label for the trace, the action on the window, and the end code
// DoModal must return.
struct EndCase {
  const char* name;
  std::function<void(HWND)> act;
  INT_PTR expected;
};

TEST(DialogLayer, EndCodesOfTheUsualWaysOut) {
  // Enter in edit 10 presses the default button and ends with IDOK, while Escape and the close box
  // end with IDCANCEL like the Cancel button.
  const EndCase cases[] = {
      {"OK button", [](HWND w) { Driver::Click(w, IDOK); }, IDOK},
      {"Cancel button", [](HWND w) { Driver::Click(w, IDCANCEL); }, IDCANCEL},
      {"Escape", [](HWND w) { Driver::Key(w, VK_ESCAPE); }, IDCANCEL},
      {"Enter on the edit", [](HWND w) { Driver::Focus(w, 10); Driver::Key(w, VK_RETURN); }, IDOK},
      {"close box", [](HWND w) { Driver::Close(w); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh driver and dialog for each case, so no window or state carries over from the case
    // before.
    Driver driver;
    LayerDialog dialog;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND window = d.WaitForDialog(10);
      ASSERT_TRUE(window);
      c.act(window);
      EXPECT_TRUE(Driver::WaitClosed(window));
    });
    EXPECT_EQ(result, c.expected);
  }
}

// Enter on item 14 is taken by the item: the dialog stays visible, and only the Cancel click ends
// it.
TEST(DialogLayer, SubclassedControlReceivesTheEnterKey) {
  Driver driver;
  LayerDialog dialog;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Focus(window, 14);
    Driver::Key(window, VK_RETURN);
    EXPECT_TRUE(::IsWindowVisible(window));  // the item took Enter, the dialog stays
    Driver::Click(window, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.itemEnterCount, 1);
}

// The Help button and F1 on an edit must each produce exactly one WinHelp call, HELP_CONTENTS with
// data 0, for the file set here.
TEST(DialogLayer, HelpButtonAndF1OpenTheHelpContentsThroughWinHelp) {
  win32::SetHelpFile("C:\\help\\Torvane.hlp");
  dialog_testing::WinHelpCapture capture;
  Driver driver;
  LayerDialog dialog;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Click(window, IDHELP);
    Driver::Focus(window, 10);
    Driver::Press(window, VK_F1);
    Driver::Click(window, IDCANCEL);
  });
  ASSERT_EQ(capture.Calls().size(), 2u);
  for (const auto& call : capture.Calls()) {
    EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(call.data, 0);
    EXPECT_EQ(call.file, "C:\\help\\Torvane.hlp");
  }
}

TEST(DialogLayer, HelpCallsGoThroughTheReplaceableFunction) {
  win32::SetHelpFile("X:\\h.hlp");
  dialog_testing::RecordedHelp().clear();
  // Routes help through RecordHelp; the previous function is put back before the checks so later
  // tests get it.
  auto previous = win32::SetHelpFunction(&dialog_testing::RecordHelp);
  // Pairs of control id and help id, ended by a zero pair; the recorded map in the checks stops
  // before that zero pair.
  static const DWORD map[] = {5, 6, 7, static_cast<DWORD>(-1), 0, 0};
  HWND control = reinterpret_cast<HWND>(0x1234);
  // Names control 5 and the handle; calls[2].window shows that the item handle from the HELPINFO
  // is passed on.
  HELPINFO info{sizeof info, HELPINFO_WINDOW, 5, control, 0, {0, 0}};
  EXPECT_TRUE(win32::ShowHelpContents(nullptr));
  EXPECT_TRUE(win32::ShowHelpTopic(nullptr, 105));
  EXPECT_TRUE(win32::ShowControlHelp(info, map));
  EXPECT_TRUE(win32::ShowContextMenuHelp(control, map));
  win32::SetHelpFunction(previous);
  const auto& calls = dialog_testing::RecordedHelp();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_EQ(calls[1].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls[1].data, 105u);
  EXPECT_EQ(calls[2].command, static_cast<UINT>(HELP_WM_HELP));
  EXPECT_EQ(calls[2].window, control);
  EXPECT_EQ(calls[3].command, static_cast<UINT>(HELP_CONTEXTMENU));
  std::vector<DWORD> expectedMap{5, 6, 7, static_cast<DWORD>(-1)};
  EXPECT_EQ(calls[2].map, expectedMap);
  EXPECT_EQ(calls[3].map, expectedMap);
  for (const auto& call : calls) EXPECT_EQ(call.file, "X:\\h.hlp");
}

// Uses the WinHelp capture rather than the replaceable function, so topic 105 is checked as
// HELP_CONTEXT data where the call leaves the program.
TEST(DialogLayer, TopicHelpReachesTheHelpEngine) {
  win32::SetHelpFile("C:\\help\\Torvane.hlp");
  dialog_testing::WinHelpCapture capture;
  EXPECT_TRUE(win32::ShowHelpTopic(nullptr, 105));
  ASSERT_EQ(capture.Calls().size(), 1u);
  EXPECT_EQ(capture.Calls()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(capture.Calls()[0].data, 105);
}

// ---- Answers, notifications during the first exchange, exceptions

constexpr UINT kAskResult = WM_APP + 5;
// Answers only for this id; id 78 further down is left to the dialog manager.
constexpr int kNotifyingControl = 77;

// Answers a notification and a message of its own with results of its own.
class AnsweringDialog : public win32::Dialog {
 public:
  AnsweringDialog() : win32::Dialog(kTemplate, nullptr) {}

 protected:
  bool OnNotify(int id, NMHDR* header, LRESULT& result) override {
    if (id != kNotifyingControl) return false;
    // Notification code 1 gives 1234; any other code gives -5, as the second send with code 2
    // checks.
    result = header->code == 1 ? 1234 : -5;
    return true;
  }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override {
    if (message != kAskResult) return 0;
    handled = true;
    // Worked example: the test sends wParam 7 and expects 7 + 70 = 77.
    return static_cast<LRESULT>(wParam) + 70;
  }
};

TEST(DialogLayer, ResultsOfNotificationsAndMessagesReachTheSender) {
  Driver driver;
  AnsweringDialog dialog;
  // Starts at -1 so that the expected 0 proves an answer was actually returned.
  LRESULT first = 0, second = 0, asked = 0, unhandled = -1;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    NMHDR header{window, kNotifyingControl, 1};
    first = ::SendMessageA(window, WM_NOTIFY, kNotifyingControl, reinterpret_cast<LPARAM>(&header));
    header.code = 2;
    second = ::SendMessageA(window, WM_NOTIFY, kNotifyingControl, reinterpret_cast<LPARAM>(&header));
    asked = ::SendMessageA(window, kAskResult, 7, 0);
    header.idFrom = 78;  // not handled: the dialog manager's own answer
    unhandled = ::SendMessageA(window, WM_NOTIFY, 78, reinterpret_cast<LPARAM>(&header));
    Driver::Click(window, IDCANCEL);
  });
  EXPECT_EQ(first, 1234);
  EXPECT_EQ(second, -5);
  EXPECT_EQ(asked, 77);
  EXPECT_EQ(unhandled, 0);
}

// Writes the number before the text, and reads everything back whenever the
// number's edit changes: the order in which a stored value was lost.
class ReadBackDialog : public win32::Dialog {
 public:
  ReadBackDialog() : win32::Dialog(kTemplate, nullptr) {}
  std::string text = "stored proxy";
  int number = 8080;
  int changesSeen = 0;

 protected:
  // The number is written first. Writing it changes edit 15, and if that EN_CHANGE reached
  // OnCommand, UpdateData(true) would read the still-empty text edit into text before Text had
  // written it.
  void DoDataExchange(win32::DataExchange& exchange) override {
    exchange.Number(15, number);
    exchange.Text(10, text);
  }
  // Every change to edit 15 reads all the controls back into the members.
  bool OnCommand(int id, int code, HWND control) override {
    if (id == 15 && code == EN_CHANGE) {
      ++changesSeen;
      UpdateData(true);
      return true;
    }
    return win32::Dialog::OnCommand(id, code, control);
  }
};

TEST(DialogLayer, NoChangeHandlerRunsWhileTheMembersAreWrittenOut) {
  Driver driver;
  ReadBackDialog dialog;
  std::string shownText, shownNumber;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    shownText = Driver::Text(window, 10);
    shownNumber = Driver::Text(window, 15);
    // Zero here means the first write-out raised no EN_CHANGE that reached OnCommand.
    EXPECT_EQ(dialog.changesSeen, 0);
    // Typing must still reach the handler: exactly one change is counted, and the read-back stores
    // 3128.
    Driver::Type(window, 15, "3128");  // the user's own change is handled
    EXPECT_EQ(dialog.changesSeen, 1);
    Driver::Click(window, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shownText, "stored proxy");
  EXPECT_EQ(shownNumber, "8080");
  // text keeps its stored value because no read-back ran while the members were being written out.
  EXPECT_EQ(dialog.text, "stored proxy");
  EXPECT_EQ(dialog.number, 3128);
}

// Throws from the handlers a test names.
class ThrowingDialog : public win32::Dialog {
 public:
  explicit ThrowingDialog(bool throwAtInit) : win32::Dialog(kTemplate, nullptr), throwAtInit_(throwAtInit) {}
  int commandsAfterThrow = 0;

 protected:
  BOOL OnInitDialog() override {
    // Thrown before SubclassItem, so the dialog never gets a subclassed item.
    if (throwAtInit_) throw std::runtime_error("no template data");
    SubclassItem(14);
    return TRUE;
  }
  bool OnCommand(int id, int code, HWND control) override {
    if (id == 10 && code == EN_CHANGE) throw std::runtime_error("edit handler failed");
    // Counted only for edit 15, to show that commands are still dispatched after edit 10's handler
    // has thrown.
    if (id == 15 && code == EN_CHANGE) ++commandsAfterThrow;
    return win32::Dialog::OnCommand(id, code, control);
  }
  LRESULT OnItemMessage(int id, HWND, UINT message, WPARAM, LPARAM, bool&) override {
    // Thrown from the subclassed item's handler; the report names "control 14".
    if (id == 14 && message == WM_APP + 9) throw std::runtime_error("button handler failed");
    return 0;
  }

 private:
  bool throwAtInit_;
};

TEST(DialogLayer, AnExceptionInInitialisationFailsTheModalCallAndIsReported) {
  guard_testing::FailureRecord record;
  ThrowingDialog dialog(true);
  // The exception ends the modal call with -1 and yields one report, whose where text names the
  // dialog's template id.
  EXPECT_EQ(dialog.DoModal(), -1);
  auto reports = record.Taken();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].what, "no template data");
  EXPECT_NE(reports[0].where.find("dialog 500"), std::string::npos);
}

TEST(DialogLayer, AnExceptionInAHandlerIsReportedAndTheDialogCarriesOn) {
  guard_testing::FailureRecord record;
  Driver driver;
  ThrowingDialog dialog(false);
  // Starts at -1 so that the expected 0 proves the button still answered after its handler threw.
  LRESULT buttonAnswer = -1;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Type(window, 10, "x");  // the dialog procedure throws
    // The subclassed button's procedure throws; the button's own answer follows.
    buttonAnswer = ::SendMessageA(::GetDlgItem(window, 14), WM_APP + 9, 0, 0);
    EXPECT_TRUE(::IsWindowVisible(window));
    // A change to edit 15 after both throws shows that the dialog still dispatches commands.
    Driver::Type(window, 15, "1");
    Driver::Click(window, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.commandsAfterThrow, 1);
  EXPECT_EQ(buttonAnswer, 0);
  auto reports = record.Taken();
  // Reports come in the order the handlers threw: the edit's first, then the button's.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].what, "edit handler failed");
  EXPECT_EQ(reports[1].what, "button handler failed");
  EXPECT_NE(reports[1].where.find("control 14"), std::string::npos);
}

// ---- A worker of a dialog

constexpr UINT kWorkerStatus = WM_APP + 6;
constexpr UINT kWorkerPayload = WM_APP + 7;

// Polls every 20 ms for a visible window of the standard dialog class with this title, which is
// how message boxes are found. After finding one it waits 50 ms more before returning it. The
// default 5000 ms allows 250 polls, and the function gives nullptr if none succeeds.
HWND WaitForTitledDialog(const char* title, int timeoutMs = 5000) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    HWND window = ::FindWindowA("#32770", title);
    if (window && ::IsWindowVisible(window)) {
      ::Sleep(50);
      return window;
    }
    ::Sleep(20);
  }
  return nullptr;
}

// Button 14 starts a worker that asks the user in a prompt owned by the
// dialog, reports the answer by SendMessage and posts a payload; the handler
// joins the worker before it returns, the way a confirmed Cancel does.
class WorkerDialog : public win32::Dialog {
 public:
  WorkerDialog() : win32::Dialog(kTemplate, nullptr) {}
  int promptAnswer = 0;
  std::vector<DWORD> statusThreads;
  std::string payloadTaken;
  std::atomic<bool> joined{false};

 protected:
  // Runs on the dialog's thread and blocks in Join for up to 20000 ms. The test's checks require
  // the prompt to be answered, and the worker's SendMessage to be handled on this thread, while
  // Join is waiting.
  bool OnCommand(int id, int code, HWND control) override {
    if (id != 14) return win32::Dialog::OnCommand(id, code, control);
    HWND window = Handle();
    win32::WorkerThread worker;
    worker.Start([this, window](const win32::StopSignal&) {
      // The box is owned by the dialog and titled "Worker prompt", which is how the script finds
      // it and clicks OK.
      promptAnswer = ::MessageBoxA(window, "Go on?", "Worker prompt", MB_OKCANCEL);
      ::SendMessageA(window, kWorkerStatus, 0, 0);
      // The string's ownership goes with the posted message; OnMessage takes it back through
      // TakePayload using the lParam it receives.
      win32::PostPayload(window, kWorkerPayload, 0, std::make_unique<std::string>("file.cab"));
    });
    // True only if the worker finished within the timeout; the script polls this flag before
    // cancelling.
    joined = worker.Join(20000);
    return true;
  }
  LRESULT OnMessage(UINT message, WPARAM, LPARAM lParam, bool& handled) override {
    if (message == kWorkerStatus) {
      // Records the handling thread; the test compares it with its own thread, which made the
      // modal call.
      statusThreads.push_back(::GetCurrentThreadId());
      handled = true;
    } else if (message == kWorkerPayload) {
      // TakePayload may yield nothing, in which case payloadTaken stays empty and the check on
      // "file.cab" fails.
      if (auto text = win32::TakePayload<std::string>(Handle(), lParam)) payloadTaken = *text;
      handled = true;
    }
    return 0;
  }
};

TEST(DialogLayer, AWorkerPromptOwnedByTheDialogIsAnsweredWhileTheDialogJoins) {
  Driver driver;
  WorkerDialog dialog;
  HWND promptOwner = nullptr;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Click(window, 14);
    HWND prompt = WaitForTitledDialog("Worker prompt");
    ASSERT_TRUE(prompt);
    promptOwner = ::GetWindow(prompt, GW_OWNER);
    ::PostMessageA(::GetDlgItem(prompt, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(Driver::WaitClosed(prompt));
    // Waits up to 250 × 20 ms = 5 s for the handler's Join to finish before the dialog is
    // cancelled.
    for (int i = 0; i < 250 && !dialog.joined; ++i) ::Sleep(20);
    Driver::Settle(window);
    Driver::Click(window, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(dialog.joined);
  EXPECT_EQ(dialog.promptAnswer, IDOK);
  ASSERT_EQ(dialog.statusThreads.size(), 1u);
  EXPECT_EQ(dialog.statusThreads[0], ::GetCurrentThreadId());
  EXPECT_EQ(dialog.payloadTaken, "file.cab");
  EXPECT_NE(promptOwner, nullptr);
}

// Posts payloads to itself and ends at once: the messages are dropped with
// the window, the payloads are not lost.
class EndingDialog : public win32::Dialog {
 public:
  explicit EndingDialog(std::atomic<int>& freed) : win32::Dialog(kTemplate, nullptr), freed_(freed) {}
  // Kept so the test can ask about pending payloads after the window is gone.
  HWND window = nullptr;

 protected:
  // Adds one to the shared counter when destroyed, so the test can count how many payloads were
  // freed.
  struct Counted {
    explicit Counted(std::atomic<int>& c) : counter(c) {}
    ~Counted() { ++counter; }
    std::atomic<int>& counter;
  };
  // Posts three payloads and ends at once, so none of the posted messages is dispatched to
  // OnMessage. The test expects all three to be freed and none left pending for the window.
  BOOL OnInitDialog() override {
    window = Handle();
    for (int i = 0; i < 3; ++i)
      win32::PostPayload(Handle(), kWorkerPayload, 0, std::make_unique<Counted>(freed_));
    EndDialog(IDOK);
    return TRUE;
  }

 private:
  std::atomic<int>& freed_;
};

TEST(DialogLayer, PayloadsLeftForAClosedDialogAreFreed) {
  std::atomic<int> freed{0};
  EndingDialog dialog(freed);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(freed.load(), 3);
  EXPECT_EQ(win32::PendingPayloads(dialog.window), 0u);
}

// ---- Error boxes

class BoxDialog : public win32::Dialog {
 public:
  BoxDialog() : win32::Dialog(kTemplate, nullptr) {}

 protected:
  bool OnCommand(int id, int code, HWND control) override {
    if (id != 14) return win32::Dialog::OnCommand(id, code, control);
    // No owner is passed; the test shows the box ends up owned by the dialog on screen and
    // disables it.
    win32::ShowMessageBox("Something failed", "Error box", MB_OK | MB_ICONINFORMATION);
    return true;
  }
};

TEST(DialogLayer, AnErrorBoxBelongsToTheDialogThatIsUp) {
  Driver driver;
  BoxDialog dialog;
  HWND window = nullptr, owner = nullptr;
  bool dialogDisabled = false;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    window = d.WaitForDialog(10);
    ASSERT_TRUE(window);
    Driver::Click(window, 14);
    HWND box = WaitForTitledDialog("Error box");
    ASSERT_TRUE(box);
    owner = ::GetWindow(box, GW_OWNER);
    dialogDisabled = !::IsWindowEnabled(window);  // the user answers the box first
    ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(Driver::WaitClosed(box));
    Driver::Click(window, IDCANCEL);
  });
  EXPECT_EQ(owner, window);
  EXPECT_TRUE(dialogDisabled);
}

}  // namespace

namespace {

// Pages caught by RecordExplorerStart, in call order; the help test clears the list before each
// case.
std::vector<std::string>& OpenedPages() {
  static std::vector<std::string> pages;
  return pages;
}

// The pages the help calls hand over, seen where they leave the program: no
// desktop shell answers, and Explorer's start is recorded instead of made.
HRESULT WINAPI NoDesktopShell(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* object) {
  // Fails every class request, so the help code gets no shell object and the page reaches
  // CreateProcessA instead.
  if (object) *object = nullptr;
  return REGDB_E_CLASSNOTREG;
}

BOOL WINAPI RecordExplorerStart(LPCSTR, LPSTR line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                BOOL, DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA,
                                LPPROCESS_INFORMATION started) {
  // explorer.exe "<page>"
  std::string text = line ? line : "";
  // Takes the text between the first and the last quote. For explorer.exe "C:\x\p.htm" it gives
  // C:\x\p.htm; a line with fewer than two quotes is kept whole.
  const size_t open = text.find('"');
  const size_t close = text.rfind('"');
  OpenedPages().push_back(open < close ? text.substr(open + 1, close - open - 1) : text);
  *started = PROCESS_INFORMATION{};
  return TRUE;
}

class PageRecorder {
 public:
  PageRecorder()
      : shell_("ole32.dll", "CoCreateInstance", reinterpret_cast<const void*>(&NoDesktopShell)),
        start_("kernel32.dll", "CreateProcessA",
               reinterpret_cast<const void*>(&RecordExplorerStart)) {}
  // True only if both imports were patched; the help test asserts this before relying on the
  // recorded pages.
  bool Ok() const { return shell_.Ok() && start_.Ok(); }

 private:
  testing_support::ImportPatch shell_;
  testing_support::ImportPatch start_;
};

}  // namespace

// Where WinHelp is gone every form of help call opens an HTML page of the
// language folder; a control the map gives no help opens nothing.
TEST(HelpPages, EachHelpCallOpensItsPageWithTheBrowser) {
  // Pages are named from the help file's base name: Torvane.htm for the contents page and
  // Torvane_<id>.htm for a topic.
  win32::SetHelpFile("C:\\Q\\FRENCH\\Torvane.hlp");
  win32::SetHelpPages("C:\\Q\\FRENCH");
  dialog_testing::RecordedHelp().clear();
  auto previousHelp = win32::SetHelpFunction(&dialog_testing::RecordHelp);
  PageRecorder recorder;
  ASSERT_TRUE(recorder.Ok());
  // Control 1043 maps to 101 and 1044 to 102. 1042 maps to -1, so it has no help, and 9999 is
  // absent from the map.
  static const DWORD map[] = {1043, 101, 1044, 102, 1042, static_cast<DWORD>(-1), 0, 0};
  // Real windows are created so ShowContextMenuHelp can read the button's id, 1044, which leads
  // through the map to Torvane_102.htm.
  HWND parent = ::CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND control = ::CreateWindowA("BUTTON", "", WS_CHILD, 0, 0, 5, 5, parent,
                                 reinterpret_cast<HMENU>(1044), nullptr, nullptr);
  struct Case {
    std::function<bool()> call;
    const char* page;  // nullptr: nothing opened
  } cases[] = {
      {[] { return win32::ShowHelpContents(nullptr); }, "C:\\Q\\FRENCH\\Torvane.htm"},
      {[] { return win32::ShowHelpTopic(nullptr, 105); }, "C:\\Q\\FRENCH\\Torvane_105.htm"},
      {[] {
         HELPINFO info{sizeof info, HELPINFO_WINDOW, 1043, nullptr, 0, {0, 0}};
         return win32::ShowControlHelp(info, map);
       },
       "C:\\Q\\FRENCH\\Torvane_101.htm"},
      {[control] { return win32::ShowContextMenuHelp(control, map); },
       "C:\\Q\\FRENCH\\Torvane_102.htm"},
      {[] {
         HELPINFO info{sizeof info, HELPINFO_WINDOW, 1042, nullptr, 0, {0, 0}};
         return win32::ShowControlHelp(info, map);
       },
       nullptr},
      {[] {
         HELPINFO info{sizeof info, HELPINFO_WINDOW, 9999, nullptr, 0, {0, 0}};
         return win32::ShowControlHelp(info, map);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    OpenedPages().clear();
    bool shown = c.call();
    // Success must match whether a page was expected: the two cases with no help both return false
    // and open nothing.
    EXPECT_EQ(shown, c.page != nullptr);
    if (c.page) {
      ASSERT_EQ(OpenedPages().size(), 1u);
      EXPECT_EQ(OpenedPages()[0], c.page);
    } else {
      EXPECT_TRUE(OpenedPages().empty());
    }
  }
  // RecordHelp is installed, yet it saw no call, so the pages replaced WinHelp for every form of
  // help call.
  EXPECT_TRUE(dialog_testing::RecordedHelp().empty());  // no WinHelp at all

  // Without pages (Windows XP): WinHelp as before, and no browser.
  win32::SetHelpPages("");
  OpenedPages().clear();
  // With the pages folder cleared, the contents call goes to the help function with the .hlp file
  // and opens no page.
  EXPECT_TRUE(win32::ShowHelpContents(nullptr));
  EXPECT_TRUE(OpenedPages().empty());
  ASSERT_EQ(dialog_testing::RecordedHelp().size(), 1u);
  EXPECT_EQ(dialog_testing::RecordedHelp()[0].command, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_EQ(dialog_testing::RecordedHelp()[0].file, "C:\\Q\\FRENCH\\Torvane.hlp");

  ::DestroyWindow(parent);
  // Puts the help function back so later tests get the one that was set before.
  win32::SetHelpFunction(previousHelp);
}
