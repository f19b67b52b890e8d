// The answers of a quiet run: the table itself, and every prompt class asked
// while dialogs are windowless, which must give the table's answer (and set
// what its caller reads) without making a single window.
#include "dialogs/quiet_answers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/account_dialog.h"
#include "dialogs/connection_dialog.h"
#include "dialogs/failure_choice_dialog.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/schedule_dialog.h"
#include "dialogs/scheduled_run_dialog.h"
#include "win32/dialog.h"
#include "win32/message_box.h"

namespace {

using dialogs::QuietAnswer;
using dialogs::QuietPrompt;

// Pins the quiet answer of every listed prompt kind, and PromptName in the failure text tells
// which row differed.
TEST(QuietAnswers, EachPromptKindHasItsAnswer) {
  struct Case {
    QuietPrompt prompt;
    QuietAnswer answer;
  } cases[] = {
      {QuietPrompt::ConnectionSettings, QuietAnswer::AsStored},
      {QuietPrompt::ScheduledRun, QuietAnswer::UpdateNow},
      {QuietPrompt::FirstRun, QuietAnswer::NotAnswered},
      {QuietPrompt::ScheduleSettings, QuietAnswer::NotAnswered},
      {QuietPrompt::FailureChoice, QuietAnswer::Stop},
      {QuietPrompt::CancelConfirm, QuietAnswer::Yes},
      {QuietPrompt::DiskFull, QuietAnswer::GiveUp},
      {QuietPrompt::RetryAfterError, QuietAnswer::GiveUp},
      {QuietPrompt::HangUp, QuietAnswer::No},
      {QuietPrompt::Message, QuietAnswer::Logged},
      {QuietPrompt::ErrorMessage, QuietAnswer::Logged},
      {QuietPrompt::Placement, QuietAnswer::Skipped},
      {QuietPrompt::Account, QuietAnswer::NotAnswered},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dialogs::AnswerFor(c.prompt), c.answer) << dialogs::PromptName(c.prompt);
}

// The "\r\n" inside what was said becomes one blank so the entry stays on one line. An empty said
// text adds no parentheses.
TEST(QuietAnswers, TheLogLineNamesPromptAnswerAndWhatWasSaidOnOneLine) {
  EXPECT_EQ(dialogs::QuietAnswerText(QuietPrompt::DiskFull, QuietAnswer::GiveUp, ""),
            "disk full: give up");
  EXPECT_EQ(dialogs::QuietAnswerText(QuietPrompt::Message, QuietAnswer::Logged,
                                     "Your software\r\nis up to date."),
            "message: logged (Your software is up to date.)");
}

// Windows made on this thread while a prompt is asked.
class WindowCount {
 public:
  // A CBT hook limited to this thread counts HCBT_CREATEWND notifications, so any window made here
  // while the object lives is seen, a message box included.
  WindowCount() {
    // count_ is static because the hook is a plain static function with no object pointer. It is
    // reset here so each case counts from zero, and two objects alive at once would share it.
    count_ = 0;
    hook_ = ::SetWindowsHookExA(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
  }
  // Unhooking when the object dies keeps the hooks of later cases from stacking on this one.
  ~WindowCount() { ::UnhookWindowsHookEx(hook_); }
  int Count() const { return count_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    // Only window creation is counted. Every notification is still passed down the hook chain.
    if (code == HCBT_CREATEWND) ++count_;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline int count_ = 0;
  HHOOK hook_;
};

struct Logged {
  QuietPrompt prompt;
  QuietAnswer answer;
  std::string said;
};

// SetUp makes dialogs windowless and sends every quiet answer into logged. TearDown clears the
// callback before restoring windows, because the lambda holds this and must not outlive the
// fixture.
class WindowlessDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::SetWindowlessDialogs(true);
    dialogs::SetQuietAnswerLog([this](QuietPrompt prompt, QuietAnswer answer,
                                      const std::string& said) {
      logged.push_back({prompt, answer, said});
    });
  }
  void TearDown() override {
    dialogs::SetQuietAnswerLog(nullptr);
    win32::SetWindowlessDialogs(false);
  }
  std::vector<Logged> logged;
};

TEST_F(WindowlessDialogs, EveryPromptGetsItsAnswerWithoutAWindow) {
  struct Case {
    const char* name;
    std::function<INT_PTR()> ask;
    // What DoModal must return. The value -1 goes with NotAnswered, the prompts that end with
    // neither OK nor Cancel.
    INT_PTR endCode;
    QuietPrompt prompt;
    QuietAnswer answer;
  };
  // The values start opposite to what the quiet answers must set, so the checks after the loop
  // prove that the dialogs wrote them.
  int failureChoice = 0, scheduledChoice = -1;
  bool useProxy = true;
  const Case cases[] = {
      {"cancel question",
       [] { return dialogs::ConfirmDialog("Cancel the update?", "Cancel Update").DoModal(); },
       IDOK, QuietPrompt::CancelConfirm, QuietAnswer::Yes},
      {"disk full",
       [] { return dialogs::DiskFullDialog("The disk is full.", "Disk Full").DoModal(); },
       IDCANCEL, QuietPrompt::DiskFull, QuietAnswer::GiveUp},
      {"hang-up question",
       [] {
         dialogs::ConfirmDialog question("Hang up?", "Dial-up");
         // ConfirmDialog logs CancelConfirm when quietPrompt is left alone (first case). Here the
         // same class must answer No and end with IDCANCEL.
         question.quietPrompt = QuietPrompt::HangUp;
         return question.DoModal();
       },
       IDCANCEL, QuietPrompt::HangUp, QuietAnswer::No},
      {"message", [] { return dialogs::MessageDialog("Up to date.").DoModal(); }, IDOK,
       QuietPrompt::Message, QuietAnswer::Logged},
      {"first start", [] { return dialogs::FirstRunDialog().DoModal(); }, -1,
       QuietPrompt::FirstRun, QuietAnswer::NotAnswered},
      {"schedule settings",
       [] { return dialogs::ScheduleDialog(dialogs::StoredSchedule{}, "C:\\Q\\").DoModal(); },
       -1, QuietPrompt::ScheduleSettings, QuietAnswer::NotAnswered},
      {"task account", [] { return dialogs::AccountDialog().DoModal(); }, -1,
       QuietPrompt::Account, QuietAnswer::NotAnswered},
      {"failure choice",
       [&] {
         dialogs::FailureChoiceDialog dialog;
         // The choice starts at kLocalInstall, so reading kStop afterwards shows that the quiet
         // answer overwrote it.
         dialog.choice = dialogs::FailureChoiceDialog::kLocalInstall;
         INT_PTR code = dialog.DoModal();
         failureChoice = dialog.choice;
         return code;
       },
       IDCANCEL, QuietPrompt::FailureChoice, QuietAnswer::Stop},
      {"scheduled run",
       [&] {
         dialogs::ScheduledRunDialog dialog(dialogs::StoredSchedule{});
         dialog.choice = dialogs::ScheduledRunDialog::kNotNow;
         INT_PTR code = dialog.DoModal();
         scheduledChoice = dialog.choice;
         return code;
       },
       IDOK, QuietPrompt::ScheduledRun, QuietAnswer::UpdateNow},
      {"connection settings without a proxy",
       [&] {
         dialogs::ConnectionDialog dialog;
         // A port but no proxy text: the stored settings are taken as they are, and useProxy must
         // come back false.
         dialog.port = 80;
         INT_PTR code = dialog.DoModal();
         useProxy = dialog.useProxy;
         return code;
       },
       IDOK, QuietPrompt::ConnectionSettings, QuietAnswer::AsStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so every ask must add exactly one entry.
    logged.clear();
    WindowCount windows;
    EXPECT_EQ(c.ask(), c.endCode);
    EXPECT_EQ(windows.Count(), 0);
    // ASSERT ends this case before logged[0] is read if nothing was logged.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].prompt, c.prompt);
    EXPECT_EQ(logged[0].answer, c.answer);
  }
  EXPECT_EQ(failureChoice, dialogs::FailureChoiceDialog::kStop);
  EXPECT_EQ(scheduledChoice, dialogs::ScheduledRunDialog::kUpdateNow);
  EXPECT_FALSE(useProxy);
}

// A stored proxy is taken as stored. A port of 0 or a host text holding ':' ends the prompt with
// -1 and NotAnswered, and either way useProxy and proxyText keep what was set.
TEST_F(WindowlessDialogs, TheStoredProxyIsUsedWhenUsableAndEndsTheRunWhenNot) {
  struct Case {
    const char* proxy;
    int port;
    INT_PTR endCode;
    QuietAnswer logged;
  } cases[] = {
      {"proxy.example", 8080, IDOK, QuietAnswer::AsStored},
      {"proxy.example", 0, -1, QuietAnswer::NotAnswered},
      {"proxy:8080", 8080, -1, QuietAnswer::NotAnswered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy + std::string(":") + std::to_string(c.port));
    logged.clear();
    dialogs::ConnectionDialog dialog;
    dialog.proxyText = c.proxy;
    dialog.port = c.port;
    WindowCount windows;
    EXPECT_EQ(dialog.DoModal(), c.endCode);
    EXPECT_EQ(windows.Count(), 0);
    EXPECT_TRUE(dialog.useProxy);
    EXPECT_EQ(dialog.proxyText, c.proxy);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].answer, c.logged);
  }
}

TEST_F(WindowlessDialogs, AMessageBoxIsNotShown) {
  WindowCount windows;
  // When windowless, the message box returns 0, which is no button's id.
  EXPECT_EQ(win32::ShowMessageBox("text", "caption", MB_OK), 0);
  EXPECT_EQ(windows.Count(), 0);
}

}  // namespace
