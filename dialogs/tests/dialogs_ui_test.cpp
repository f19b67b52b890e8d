// Every dialog of the client shown for real on the test display with the
// English resource library, driven through its controls by number.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "dialogs/account_dialog.h"
#include "dialogs/connection_dialog.h"
#include "dialogs/failure_choice_dialog.h"
#include "dialogs/install_folder.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/schedule_dialog.h"
#include "dialogs/scheduled_run_dialog.h"
#include "dialogs/stored_schedule.h"
#include "resources/ids.h"
#include "testing/english_resources.h"
#include "testing/folder_trace.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/help.h"
#include "win32/resources.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;
using dialog_testing::RecordedHelp;
using dialog_testing::WinHelpCapture;
using win32::LoadResString;

// The dialogs take the stored schedule and the default folder from their
// caller: nothing here reads or writes the registry.
const char kDefaultFolder[] = "C:\\Default\\Place";

// Fixture shared by every dialog test: the English resource library is loaded once for the whole
// suite, the help file path is set once, and the recorded help calls are cleared before each test
// so that every test counts only its own calls.
class DialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // emplace builds the resource holder a single time per suite, and get() must return non-null
    // before any dialog can load its template or strings; if it fails, the assertion stops the
    // suite.
    resources_.emplace();
    ASSERT_TRUE(resources_->get()) << "the English resource library is missing";
    // Every help test below compares the file of each captured call against exactly this path, so
    // a change here must be mirrored in those expectations.
    win32::SetHelpFile("C:\\Quorvex\\ENGLISH\\Torvane.hlp");
  }
  static void TearDownTestSuite() {
    // Releases the resource library only after the last test of the suite has run, because the
    // dialogs load their strings and templates from it for the whole run.
    resources_.reset();
  }
  // RecordedHelp holds calls across tests, so without this clear a test would also see the help
  // calls made by earlier tests.
  void SetUp() override { RecordedHelp().clear(); }

  // A static inline optional lets the holder outlive single tests; it is empty before
  // SetUpTestSuite and again after TearDownTestSuite.
  static inline std::optional<testing_support::EnglishResources> resources_;
};

// STM_GETICON returns the icon handle a static control shows, or null when it shows none; tests
// compare it with LoadIconA(nullptr, ...) for the expected system icon.
HICON IconOf(HWND dialog, int id) {
  return reinterpret_cast<HICON>(::SendDlgItemMessageA(dialog, id, STM_GETICON, 0, 0));
}

// ---- PromptDialog, MessageDialog, FirstRunDialog

struct PromptCase {
  // Shown through SCOPED_TRACE so that a failure names the case it came from.
  const char* name;
  // Dialog template passed to PromptDialog; FirstRunDialog takes none, so its cases leave it 0.
  UINT templateId;
  // Script run against the open dialog window to end it.
  std::function<void(HWND)> act;
  // End code that DoModal must return for this case.
  INT_PTR expected;
};

// Two templates with the same text, title and icon; Enter behaves as OK, while Escape and the
// close box behave as Cancel.
TEST_F(DialogsTest, PromptDialogShowsTextAndTitleAndEnds) {
  const PromptCase cases[] = {
      {"confirm, yes", 142, [](HWND w) { Driver::Click(w, IDOK); }, IDOK},
      {"confirm, no", 142, [](HWND w) { Driver::Click(w, IDCANCEL); }, IDCANCEL},
      {"confirm, Escape", 142, [](HWND w) { Driver::Key(w, VK_ESCAPE); }, IDCANCEL},
      {"confirm, Enter", 142, [](HWND w) { Driver::Key(w, VK_RETURN); }, IDOK},
      {"confirm, close box", 142, [](HWND w) { Driver::Close(w); }, IDCANCEL},
      {"disk full, retry", 141, [](HWND w) { Driver::Click(w, IDOK); }, IDOK},
      {"disk full, cancel", 141, [](HWND w) { Driver::Click(w, IDCANCEL); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Driver for every case, so no window or state carries over from the previous case.
    Driver driver;
    // No owner window; text and title come from the constructor and must appear unchanged in the
    // dialog.
    dialogs::PromptDialog dialog(c.templateId, nullptr, "The text", "The title");
    std::string text, title;
    bool icon = false;
    // Run is given the modal call and the script that drives its window, and returns the modal end
    // code; all control reads happen before the script acts, since the controls are gone once the
    // dialog closes.
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_PROMPT_TEXT);
      ASSERT_TRUE(w);
      text = Driver::Text(w, IDC_PROMPT_TEXT);
      title = Driver::Title(w);
      icon = IconOf(w, IDC_PROMPT_ICON) != nullptr;
      c.act(w);
      // Waiting for the window to close keeps the next case from finding this dialog instead of
      // its own.
      EXPECT_TRUE(Driver::WaitClosed(w));
    });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(text, "The text");
    EXPECT_EQ(title, "The title");
    EXPECT_TRUE(icon);
  }
}

// A message dialog reuses the prompt's text and icon controls but shows the information icon and
// closes with OK.
TEST_F(DialogsTest, MessageDialogShowsItsTextWithTheInformationIcon) {
  Driver driver;
  dialogs::MessageDialog dialog(LoadResString(IDS_UP_TO_DATE));
  std::string text;
  HICON icon = nullptr;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_PROMPT_TEXT);
    ASSERT_TRUE(w);
    text = Driver::Text(w, IDC_PROMPT_TEXT);
    icon = IconOf(w, IDC_PROMPT_ICON);
    Driver::Click(w, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(text, LoadResString(IDS_UP_TO_DATE));
  // The system icon handle from LoadIconA is compared directly with the handle the static control
  // shows.
  EXPECT_EQ(icon, ::LoadIconA(nullptr, IDI_ASTERISK));
}

// The first-run dialog's own Yes and No buttons end the dialog with IDOK and IDCANCEL
// respectively; the close box and Escape also give IDCANCEL.
TEST_F(DialogsTest, FirstRunDialogAnswers) {
  const PromptCase cases[] = {
      {"set up a schedule", 0, [](HWND w) { Driver::Click(w, IDYES); }, IDOK},
      {"update now", 0, [](HWND w) { Driver::Click(w, IDNO); }, IDCANCEL},
      {"close box", 0, [](HWND w) { Driver::Close(w); }, IDCANCEL},
      {"Escape", 0, [](HWND w) { Driver::Key(w, VK_ESCAPE); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::FirstRunDialog dialog;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      // IDYES is used as the anchor control that tells this dialog is up.
      HWND w = d.WaitForDialog(IDYES);
      ASSERT_TRUE(w);
      c.act(w);
      EXPECT_TRUE(Driver::WaitClosed(w));
    });
    EXPECT_EQ(result, c.expected);
  }
}

// ---- FailureChoiceDialog

TEST_F(DialogsTest, FailureChoiceEndCodesAndChoices) {
  // Each case pairs an action with the end code and the value the dialog leaves in its choice
  // field.
  const struct {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR result;
    int choice;
  } cases[] = {
      {"install locally", [](HWND w) { Driver::Click(w, IDC_LOCAL_INSTALL); }, IDCANCEL, 1},
      {"try again", [](HWND w) { Driver::Click(w, IDC_TRY_AGAIN); }, IDCANCEL, 2},
      {"stop button", [](HWND w) { Driver::Click(w, IDCANCEL); }, IDCANCEL, 3},
      {"Escape", [](HWND w) { Driver::Key(w, VK_ESCAPE); }, IDCANCEL, 3},
      {"close box", [](HWND w) { Driver::Close(w); }, IDCANCEL, 3},
      {"OK command", [](HWND w) { ::PostMessageA(w, WM_COMMAND, IDOK, 0); }, IDOK, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::FailureChoiceDialog dialog;
    HICON icon = nullptr;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      // The local install button is the anchor control: once it exists, the dialog is up.
      HWND w = d.WaitForDialog(IDC_LOCAL_INSTALL);
      ASSERT_TRUE(w);
      icon = IconOf(w, IDC_FAILURE_ICON);
      c.act(w);
      EXPECT_TRUE(Driver::WaitClosed(w));
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.choice, c.choice);
    // The failure dialog shows the system exclamation icon in IDC_FAILURE_ICON.
    EXPECT_EQ(icon, ::LoadIconA(nullptr, IDI_EXCLAMATION));
  }
}

// The help button and Enter on it open the help contents; the dialog stays.
TEST_F(DialogsTest, HelpButtonAndEnterOnItOpenTheContents) {
  // Each case builds its dialog behind the win32::Dialog base pointer, so one loop can drive two
  // different dialog types.
  struct Case {
    const char* dialog;
    std::function<std::unique_ptr<win32::Dialog>()> make;
    // Must be a control that only this dialog has, so WaitForDialog does not find another window.
    int anchor;  // a control that tells the dialog is up
  } cases[] = {
      {"failure choice", [] { return std::make_unique<dialogs::FailureChoiceDialog>(); },
       IDC_LOCAL_INSTALL},
      {"connection", [] { return std::make_unique<dialogs::ConnectionDialog>(); },
       IDC_USE_PROXY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // The capture is made before the dialog opens and lives for the whole case, so it sees both
    // help calls and only those.
    WinHelpCapture capture;
    Driver driver;
    std::unique_ptr<win32::Dialog> dialog = c.make();
    bool stillOpen = false;
    driver.Run([&] { return dialog->DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(c.anchor);
      ASSERT_TRUE(w);
      // First help call: the help button is clicked.
      Driver::Click(w, IDC_HELP_BUTTON);
      // Second help call: the focus is moved to the help button and Enter is pressed, which must
      // open the contents too rather than end the dialog.
      Driver::Focus(w, IDC_HELP_BUTTON);
      Driver::Key(w, VK_RETURN);
      // Read before Escape, which is what finally closes the dialog.
      stillOpen = ::IsWindowVisible(w);
      Driver::Key(w, VK_ESCAPE);
    });
    EXPECT_TRUE(stillOpen);
    // One call per action, both with HELP_CONTENTS and the suite's help file; any extra call would
    // mean a single action opened help twice.
    ASSERT_EQ(capture.Calls().size(), 2u);
    for (const auto& call : capture.Calls()) {
      EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTENTS));
      EXPECT_EQ(call.file, "C:\\Quorvex\\ENGLISH\\Torvane.hlp");
    }
  }
}

// ---- ConnectionDialog

TEST_F(DialogsTest, ConnectionOkButtonFollowsTheProxyAndPortTexts) {
  Driver driver;
  dialogs::ConnectionDialog dialog;
  // A valid port is preset so that the step typing a plain host name with port 80 can enable OK.
  dialog.port = 80;
  // One entry per step: the step's name, used as the failure message, and whether OK was enabled
  // at that moment.
  struct Seen {
    const char* step;
    bool ok;
  };
  std::vector<Seen> seen;
  bool fieldsOffAtStart = false, fieldsOnWhenChecked = false, focusInHost = false;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USE_PROXY);
    ASSERT_TRUE(w);
    // While the box is unchecked, both edits and both labels are disabled.
    fieldsOffAtStart = !Driver::Checked(w, IDC_USE_PROXY) && !Driver::Enabled(w, IDC_PROXY_HOST) &&
                       !Driver::Enabled(w, IDC_PROXY_PORT) &&
                       !Driver::Enabled(w, IDC_PROXY_HOST_LABEL) &&
                       !Driver::Enabled(w, IDC_PROXY_PORT_LABEL);
    // With no proxy in use, OK is enabled although the host text is empty.
    seen.push_back({"no proxy", Driver::Enabled(w, IDOK)});
    // The host edit's handle is kept so that focus can be compared with it after the click.
    const HWND host = ::GetDlgItem(w, IDC_PROXY_HOST);
    Driver::Click(w, IDC_USE_PROXY);
    // The click's handler ends by moving the focus and setting OK: read them
    // once the focus is there.
    focusInHost = Driver::WaitFor([&] { return Driver::FocusOf(w) == host; });
    // Settle lets the dialog finish handling what it was sent before the controls are read.
    Driver::Settle(w);
    fieldsOnWhenChecked = Driver::Checked(w, IDC_USE_PROXY) && Driver::Enabled(w, IDC_PROXY_HOST) &&
                          Driver::Enabled(w, IDC_PROXY_PORT) &&
                          Driver::Enabled(w, IDC_PROXY_HOST_LABEL) &&
                          Driver::Enabled(w, IDC_PROXY_PORT_LABEL);
    seen.push_back({"checked, proxy empty", Driver::Enabled(w, IDOK)});
    // Type replaces the whole text; a host with a ":port" suffix keeps OK disabled.
    Driver::Type(w, IDC_PROXY_HOST, "gateway:8080");
    seen.push_back({"gateway:8080", Driver::Enabled(w, IDOK)});
    Driver::Type(w, IDC_PROXY_HOST, "gateway");
    seen.push_back({"gateway, port 80", Driver::Enabled(w, IDOK)});
    // An empty port disables OK even with a valid host.
    Driver::Type(w, IDC_PROXY_PORT, "");
    seen.push_back({"gateway, no port", Driver::Enabled(w, IDOK)});
    Driver::Type(w, IDC_PROXY_HOST, "10.0.0.1");
    seen.push_back({"10.0.0.1, no port", Driver::Enabled(w, IDOK)});
    Driver::Type(w, IDC_PROXY_PORT, "3128");
    seen.push_back({"10.0.0.1, port 3128", Driver::Enabled(w, IDOK)});
    // Port 0 is refused as well.
    Driver::Type(w, IDC_PROXY_PORT, "0");
    seen.push_back({"port 0", Driver::Enabled(w, IDOK)});
    // A valid port is set first so that the next step tests the host alone; a three-part dotted
    // number is refused.
    Driver::Type(w, IDC_PROXY_PORT, "8080");
    Driver::Type(w, IDC_PROXY_HOST, "1.2.3");
    seen.push_back({"1.2.3", Driver::Enabled(w, IDOK)});
    // Unchecking the box enables OK again, whatever the host text says.
    Driver::Click(w, IDC_USE_PROXY);
    // Waits until the box is unchecked and the host edit is disabled before reading OK.
    Driver::WaitFor([&] { return !Driver::Checked(w, IDC_USE_PROXY) && !::IsWindowEnabled(host); });
    Driver::Settle(w);
    seen.push_back({"unchecked again", Driver::Enabled(w, IDOK)});
    Driver::Click(w, IDC_USE_PROXY);
    // Re-checking re-enables the fields; the new host together with the remaining port 8080 makes
    // OK enabled again.
    Driver::WaitFor([&] { return Driver::Checked(w, IDC_USE_PROXY) && ::IsWindowEnabled(host); });
    Driver::Type(w, IDC_PROXY_HOST, "10.0.0.1");
    seen.push_back({"checked, 10.0.0.1, 8080", Driver::Enabled(w, IDOK)});
    Driver::Click(w, IDOK);
  });
  EXPECT_TRUE(fieldsOffAtStart);
  EXPECT_TRUE(fieldsOnWhenChecked);
  EXPECT_TRUE(focusInHost);
  // One value per push_back above, in the same order: OK is enabled only with the box unchecked,
  // or with an accepted host and a port other than empty or 0.
  const bool expected[] = {true, false, false, true, false, false, true, false, false, true, true};
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].ok, expected[i]) << seen[i].step;
  EXPECT_EQ(result, IDOK);
  // OK reads the controls back: the proxy is in use, with the last host and port typed.
  EXPECT_TRUE(dialog.useProxy);
  EXPECT_EQ(dialog.proxyText, "10.0.0.1");
  EXPECT_EQ(dialog.port, 8080);
  EXPECT_FALSE(dialog.proxyInvalid);
}

// One open dialog, with the box checked once and each host typed over the previous one; OK's state
// is recorded after every text.
TEST_F(DialogsTest, ConnectionOkStateForEachHostText) {
  const struct {
    const char* text;
    bool ok;
  } hosts[] = {{"gateway", true},   {"10.1.2.3", true},  {"1.2.3", false},
               {"256.1.1.1", false}, {"1.2.3.4.5", false}, {"0.0.0.0", false},
               {"1.2.3.", false},   {"gateway:8080", false}, {"a/b", false},
               {"x=y", false},      {"10abc", false},     {"", false}};
  Driver driver;
  dialogs::ConnectionDialog dialog;
  // A valid port, so only the host text decides OK's state.
  dialog.port = 8080;
  std::vector<bool> okStates;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USE_PROXY);
    ASSERT_TRUE(w);
    Driver::Click(w, IDC_USE_PROXY);
    for (const auto& host : hosts) {
      Driver::Type(w, IDC_PROXY_HOST, host.text);
      okStates.push_back(Driver::Enabled(w, IDOK));
    }
    // Cancel ends the dialog without the test reading any result back.
    Driver::Click(w, IDCANCEL);
  });
  ASSERT_EQ(okStates.size(), std::size(hosts));
  for (size_t i = 0; i < okStates.size(); ++i)
    EXPECT_EQ(okStates[i], hosts[i].ok) << hosts[i].text;
}

// A stored proxy text starts the dialog with the box checked and the fields enabled; an empty one
// starts it unchecked.
TEST_F(DialogsTest, ConnectionWithAStoredProxyStartsChecked) {
  const struct {
    const char* proxy;
    bool checked, ok;
  } cases[] = {
      {"proxy.example.com", true, true},
      {"gateway:8080", true, false},  // a stored text with a port is not accepted as it is
      {"", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxy);
    Driver driver;
    dialogs::ConnectionDialog dialog;
    dialog.proxyText = c.proxy;
    dialog.port = 3128;
    bool checked = false, ok = false, hostEnabled = false;
    std::string port;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_USE_PROXY);
      ASSERT_TRUE(w);
      checked = Driver::Checked(w, IDC_USE_PROXY);
      ok = Driver::Enabled(w, IDOK);
      hostEnabled = Driver::Enabled(w, IDC_PROXY_HOST);
      // The stored port appears in every case, even when the box starts unchecked.
      port = Driver::Text(w, IDC_PROXY_PORT);
      Driver::Key(w, VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(hostEnabled, c.checked);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(port, "3128");
    // useProxy already reflects the stored proxy after a cancelled run, so it is set when the
    // dialog starts, not on OK.
    EXPECT_EQ(dialog.useProxy, c.checked);
  }
}

// The stored proxy and port come back unchanged from an OK without edits:
// nothing read the half-filled controls back while they were being filled.
TEST_F(DialogsTest, ConnectionKeepsTheStoredProxyThroughOk) {
  Driver driver;
  dialogs::ConnectionDialog dialog;
  // The values an OK without edits must return unchanged.
  dialog.proxyText = "10.1.2.3";
  dialog.port = 8080;
  std::string host, port;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USE_PROXY);
    ASSERT_TRUE(w);
    host = Driver::Text(w, IDC_PROXY_HOST);
    port = Driver::Text(w, IDC_PROXY_PORT);
    Driver::Click(w, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(host, "10.1.2.3");
  EXPECT_EQ(port, "8080");
  EXPECT_EQ(dialog.proxyText, "10.1.2.3");
  EXPECT_EQ(dialog.port, 8080);
  EXPECT_TRUE(dialog.useProxy);
}

// Unchecking a stored proxy and pressing OK ends with useProxy false.
TEST_F(DialogsTest, ConnectionUncheckedEndsWithoutProxy) {
  Driver driver;
  dialogs::ConnectionDialog dialog;
  dialog.proxyText = "proxy.example.com";
  dialog.port = 3128;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USE_PROXY);
    ASSERT_TRUE(w);
    Driver::Click(w, IDC_USE_PROXY);
    Driver::Click(w, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(dialog.useProxy);
}

// With OK disabled by the port suffix, Enter in the host edit must not end the dialog.
TEST_F(DialogsTest, ConnectionEnterInAnEditCannotPassADisabledOk) {
  Driver driver;
  dialogs::ConnectionDialog dialog;
  bool open = false;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USE_PROXY);
    ASSERT_TRUE(w);
    Driver::Click(w, IDC_USE_PROXY);
    Driver::Type(w, IDC_PROXY_HOST, "gateway:8080");
    Driver::Focus(w, IDC_PROXY_HOST);
    Driver::Key(w, VK_RETURN);
    // Read before the Cancel click, which is the only thing that closes the dialog here.
    open = ::IsWindowVisible(w);
    Driver::Click(w, IDCANCEL);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(result, IDCANCEL);
}

// The constructor already turns the stored hour, minute and second into the dialog's time field,
// before DoModal runs.
TEST_F(DialogsTest, ScheduleDialogTakesTheStoredScheduleAndGivesItBack) {
  testing_support::ScratchFolder scratch;
  dialogs::StoredSchedule stored;
  stored.hour = 7;
  stored.minute = 5;
  stored.second = 30;
  // Frequency 2 selects the item with the twelve-week string.
  stored.frequency = 2;
  // Day 3 selects the weekday string at IDS_SUNDAY + 3, so the weekday strings must be numbered in
  // order from Sunday.
  stored.day = 3;
  Driver driver;
  dialogs::ScheduleDialog dialog(stored, scratch.Path());
  EXPECT_EQ(dialog.folder, scratch.Path());
  EXPECT_EQ(dialog.time.wYear, 2000);  // a stored time is a time of 1 January 2000
  EXPECT_EQ(dialog.time.wMonth, 1);
  EXPECT_EQ(dialog.time.wDay, 1);
  EXPECT_EQ(dialog.time.wHour, 7);
  EXPECT_EQ(dialog.time.wMinute, 5);
  EXPECT_EQ(dialog.time.wSecond, 30);
  std::string frequencyItem, dayItem, folderText;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    frequencyItem = Driver::Text(w, IDC_FREQUENCY);
    dayItem = Driver::Text(w, IDC_WEEKDAY);
    folderText = Driver::Text(w, IDC_FOLDER);
    Driver::Click(w, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(frequencyItem, LoadResString(IDS_FREQ_TWELVE_WEEKS));
  EXPECT_EQ(dayItem, LoadResString(IDS_SUNDAY + 3));
  EXPECT_EQ(folderText, scratch.Path());
  // OK without edits returns the stored frequency, day, time and folder unchanged.
  EXPECT_EQ(dialog.frequency, 2);
  EXPECT_EQ(dialog.day, 3);
  EXPECT_EQ(dialog.time.wHour, 7);
  EXPECT_EQ(dialog.time.wMinute, 5);
  EXPECT_EQ(dialog.time.wSecond, 30);
  EXPECT_EQ(dialog.folder, scratch.Path());
}

TEST_F(DialogsTest, ScheduleDialogDefaultsWithoutStoredSchedule) {
  // SYSTEMTIME has no ordering, so each time is turned into a FILETIME and its two halves packed
  // into one 64-bit tick count that compares with <=.
  auto ticks = [](const SYSTEMTIME& t) {
    FILETIME f{};
    ::SystemTimeToFileTime(&t, &f);
    return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  SYSTEMTIME before, after;
  ::GetLocalTime(&before);
  Driver driver;
  // An empty stored schedule; the folder falls back to the default passed in.
  dialogs::ScheduleDialog dialog({}, kDefaultFolder);
  ::GetLocalTime(&after);
  EXPECT_EQ(dialog.folder, kDefaultFolder);
  // Without a stored time the dialog starts at the present moment.
  EXPECT_LE(ticks(before), ticks(dialog.time));
  EXPECT_LE(ticks(dialog.time), ticks(after));
  // -1 in day and frequency means no value was stored.
  EXPECT_EQ(dialog.day, -1);
  EXPECT_EQ(dialog.frequency, -1);
  EXPECT_FALSE(dialog.folderLocked);
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    Driver::Click(w, IDCANCEL);
  });
  EXPECT_EQ(dialog.frequency, -1);  // Cancel reads nothing back
  Driver again;
  ::GetLocalTime(&before);
  // A second dialog, because the first was cancelled and its fields were left untouched.
  dialogs::ScheduleDialog shown({}, kDefaultFolder);
  std::string folderText;
  // An existing folder, so OK raises no create or refuse dialog and the test only needs one click.
  shown.folder = "C:\\windows";  // exists: OK closes at once
  INT_PTR result = again.Run([&] { return shown.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    Driver::Click(w, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // OK with nothing chosen leaves frequency 1.
  EXPECT_EQ(shown.frequency, 1);
  ::GetLocalTime(&after);
  // Today's weekday (either side of a midnight that falls during the test).
  EXPECT_TRUE(shown.day == before.wDayOfWeek || shown.day == after.wDayOfWeek) << shown.day;
}

// A drive root is refused by a message box; once that box is dismissed, the dialog stays open.
TEST_F(DialogsTest, ScheduleDialogRefusesADriveRoot) {
  Driver driver;
  dialogs::ScheduleDialog dialog({}, kDefaultFolder);
  std::string message, caption;
  bool stillOpen = false;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    Driver::Type(w, IDC_FOLDER, "C:\\");
    Driver::Click(w, IDOK);
    // Waits for a message box owned by the dialog.
    HWND box = d.WaitForMessageBox(w);
    ASSERT_TRUE(box);
    // The box's text is read from its static control with this id.
    message = Driver::Text(box, 0xFFFF);
    caption = Driver::Title(box);
    Driver::Key(box, VK_RETURN);
    EXPECT_TRUE(Driver::WaitClosed(box));
    // The dialog must still be open after the box is closed; only the Cancel click ends it.
    stillOpen = ::IsWindowVisible(w);
    Driver::Click(w, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(message, LoadResString(IDS_FOLDER_IS_ROOT));
  EXPECT_EQ(caption, LoadResString(IDS_FOLDER_CAPTION));
}

// A folder that exists, or that the dialog has just made below folders that
// were there, is asked about before the dialog closes: a refused one is
// explained (caption 1059 and the folder) and the default offered again.
TEST_F(DialogsTest, ScheduleDialogAsksWhetherTheFolderMayHoldTheInstallation) {
  testing_support::ScratchFolder scratch;
  const struct {
    const char* name;
    std::string folder;
    // True when the folder does not exist yet, so the dialog first asks whether to create it.
    bool made;  // the dialog makes it after asking
  } cases[] = {
      {"there already", scratch.Path("there"), false},
      {"made here", scratch.Path("made\\below"), true},
  };
  ::CreateDirectoryA(scratch.Path("there").c_str(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::ScheduleDialog dialog({}, kDefaultFolder);
    std::vector<std::string> asked;
    // The hook is called with the chosen folder and returns the reason it is refused; that reason
    // must become the text of the message box.
    dialog.refuseFolder = [&](const std::string& folder) {
      asked.push_back(folder);
      return std::string("others may change it");
    };
    std::string message, caption, folderAfter;
    bool stillOpen = false;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_FREQUENCY);
      ASSERT_TRUE(w);
      Driver::Type(w, IDC_FOLDER, c.folder);
      Driver::Click(w, IDOK);
      if (c.made) {
        // For a missing folder, the create question comes first and is answered yes, before the
        // refusal box appears.
        HWND ask = d.WaitForDialog(IDC_PROMPT_TEXT, w);
        ASSERT_TRUE(ask);
        Driver::Click(ask, IDOK);
      }
      HWND box = d.WaitForMessageBox(w);
      ASSERT_TRUE(box);
      message = Driver::Text(box, 0xFFFF);
      caption = Driver::Title(box);
      Driver::Key(box, VK_RETURN);
      EXPECT_TRUE(Driver::WaitClosed(box));
      stillOpen = ::IsWindowVisible(w);
      folderAfter = Driver::Text(w, IDC_FOLDER);
      Driver::Click(w, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stillOpen);
    // A folder the dialog made comes back with a trailing backslash, while an existing one comes
    // back as typed.
    const std::string chosen = c.made ? c.folder + "\\" : c.folder;
    EXPECT_EQ(asked, std::vector<std::string>{chosen});
    EXPECT_EQ(message, "others may change it");
    // The caption is the error caption followed by " InstallFolder[", the folder, and "]".
    EXPECT_EQ(caption, LoadResString(IDS_ERROR_CAPTION) + " InstallFolder[" + chosen + "]");
    // After a refusal, the edit shows the default folder again.
    EXPECT_EQ(folderAfter, kDefaultFolder);
  }
}

// A folder may have 248 characters; typing stops there.
TEST_F(DialogsTest, ScheduleDialogFolderTakesNoMoreThanTheFolderLimit) {
  Driver driver;
  dialogs::ScheduleDialog dialog({}, kDefaultFolder);
  LRESULT limit = 0;
  std::string typed;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    limit = ::SendDlgItemMessageA(w, IDC_FOLDER, EM_GETLIMITTEXT, 0, 0);
    // The text is three characters plus kMaxFolderPath - 4 letters, so it is kMaxFolderPath - 1
    // characters long.
    Driver::Type(w, IDC_FOLDER, "C:\\" + std::string(win32::kMaxFolderPath - 4, 'a'));
    HWND edit = ::GetDlgItem(w, IDC_FOLDER);
    ::SendMessageA(edit, EM_SETSEL, win32::kMaxFolderPath - 1, win32::kMaxFolderPath - 1);
    // WM_CHAR goes straight to the edit, as typed keys would, so the edit's own limit applies;
    // Type might set the text directly.
    for (char c : std::string("bc")) ::SendMessageA(edit, WM_CHAR, c, 0);
    typed = Driver::Text(w, IDC_FOLDER);
    Driver::Click(w, IDCANCEL);
  });
  EXPECT_EQ(limit, 248);
  // Only "b" fits: the expected text, kMaxFolderPath characters long, must end at the limit of 248
  // for "c" to be dropped.
  EXPECT_EQ(typed, "C:\\" + std::string(win32::kMaxFolderPath - 4, 'a') + "b");
}

TEST_F(DialogsTest, ScheduleDialogCreatesAMissingFolderLevelByLevelAfterAsking) {
  testing_support::ScratchFolder scratch;
  std::string target = scratch.Path("one\\two\\three");
  // The trace records every folder created while it lives, together with the access list each
  // folder was given.
  testing_support::FolderCreationTrace trace;
  Driver driver;
  dialogs::ScheduleDialog dialog({}, kDefaultFolder);
  std::string question, title;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    Driver::Type(w, IDC_FOLDER, target);
    Driver::Click(w, IDOK);
    HWND ask = d.WaitForDialog(IDC_PROMPT_TEXT, w);
    ASSERT_TRUE(ask);
    question = Driver::Text(ask, IDC_PROMPT_TEXT);
    title = Driver::Title(ask);
    // Answering yes creates the whole missing chain and closes the dialog with IDOK.
    Driver::Click(ask, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(question, LoadResString(IDS_FOLDER_CREATE_ASK));
  EXPECT_EQ(title, LoadResString(IDS_FOLDER_CAPTION));
  EXPECT_TRUE(win32::IsFolder(target));
  // The folder is returned with a trailing backslash.
  EXPECT_EQ(dialog.folder, target + "\\");
  // Each level made for the installation gets Program Files' kind of list.
  ASSERT_EQ(trace.Created().size(), 3u);
  for (const auto& created : trace.Created())
    EXPECT_EQ(created.dacl, testing_support::InstallationDacl()) << created.level;
}

TEST_F(DialogsTest, ScheduleDialogDeclinedOrFailedCreationFallsBackToTheDefault) {
  testing_support::ScratchFolder scratch;
  // A plain file, so a folder below it cannot be created.
  ASSERT_TRUE(win32::AppendText(scratch.Path("file"), "x"));
  const struct {
    const char* name;
    std::string folder;
    bool answerYes;
    bool expectFailureBox;
  } cases[] = {
      {"declined", scratch.Path("new"), false, false},
      {"cannot be created", scratch.Path("file\\below"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::ScheduleDialog dialog({}, kDefaultFolder);
    std::string folderShown, boxText, boxCaption;
    bool stillOpen = false;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_FREQUENCY);
      ASSERT_TRUE(w);
      Driver::Type(w, IDC_FOLDER, c.folder);
      Driver::Click(w, IDOK);
      HWND ask = d.WaitForDialog(IDC_PROMPT_TEXT, w);
      ASSERT_TRUE(ask);
      Driver::Click(ask, c.answerYes ? IDOK : IDCANCEL);
      if (c.expectFailureBox) {
        HWND box = d.WaitForMessageBox(w);
        ASSERT_TRUE(box);
        boxText = Driver::Text(box, 0xFFFF);
        boxCaption = Driver::Title(box);
        Driver::Key(box, VK_RETURN);
        Driver::WaitClosed(box);
      }
      // Lets the dialog finish putting the default folder back before the edit is read.
      Driver::Settle(w);
      stillOpen = ::IsWindowVisible(w);
      folderShown = Driver::Text(w, IDC_FOLDER);
      Driver::Click(w, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(folderShown, kDefaultFolder);
    // Nothing was created in either case.
    EXPECT_FALSE(win32::PathExists(c.folder));
    if (c.expectFailureBox) {
      EXPECT_EQ(boxText, LoadResString(IDS_FOLDER_CREATE_FAILED));
      EXPECT_EQ(boxCaption, LoadResString(IDS_FOLDER_FAILED_CAPTION));
    }
  }
}

// The text of the selected item of a tree view of this process.
std::string SelectedTreeText(HWND tree) {
  // TVGN_CARET returns the selected item; with no selection the result is an empty string.
  auto item = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return {};
  char text[MAX_PATH] = {};
  TVITEMA data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  // The item's text is copied into the local buffer, which only works for a tree view in this
  // process, as the pointer travels inside the message.
  data.cchTextMax = sizeof text;
  ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return text;
}

// The browse button opens the shell's folder browser, owned by the dialog;
// a folder chosen there becomes the installation folder, Cancel keeps it.
TEST_F(DialogsTest, ScheduleDialogBrowseButtonTakesTheChosenFolder) {
  testing_support::ScratchFolder scratch;
  // The folder the browser will be asked to select.
  ASSERT_TRUE(::CreateDirectoryA(scratch.Path("chosen").c_str(), nullptr));
  const struct {
    const char* name;
    bool choose;
  } cases[] = {{"chosen", true}, {"cancelled", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::ScheduleDialog dialog({}, kDefaultFolder);
    // Preset so that the cancelled case has a known folder to keep.
    dialog.folder = "C:\\Before";
    HWND owner = nullptr, browserOwner = nullptr;
    std::string folderShown;
    driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      owner = d.WaitForDialog(IDC_FREQUENCY);
      ASSERT_TRUE(owner);
      Driver::Click(owner, IDC_BROWSE);
      // The browser is found as a window with an OK button owned by the dialog.
      HWND browser = d.WaitForDialog(IDOK, owner);
      ASSERT_TRUE(browser);
      browserOwner = ::GetWindow(browser, GW_OWNER);
      if (c.choose) {
        // The browser fills its tree while it opens (slowly in a fresh
        // prefix): select the folder until the tree shows it selected.
        std::string path = scratch.Path("chosen");
        // The tree view inside the browser, read to confirm that the selection has really arrived.
        HWND tree = ::FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
        ASSERT_TRUE(tree);
        EXPECT_TRUE(Driver::WaitFor(
            [&] {
              ::SendMessageA(browser, BFFM_SETSELECTIONA, TRUE,
                             reinterpret_cast<LPARAM>(path.c_str()));
              Driver::Settle(browser);
              return SelectedTreeText(tree) == "chosen";
            },
            30000));
        Driver::Click(browser, IDOK);
      } else {
        Driver::Click(browser, IDCANCEL);
      }
      // Hidden is not yet done: the folder reaches the edit only after the
      // browser is destroyed and its call has returned, and tearing it down
      // may answer the messages Settle sends. Wait for the folder itself.
      EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(browser); }));
      // Expected folder: the chosen one, or the preset folder when the browser is cancelled.
      const std::string expected = c.choose ? scratch.Path("chosen") : "C:\\Before";
      Driver::WaitFor([&] { return ::lstrcmpiA(Driver::Text(owner, IDC_FOLDER).c_str(),
                                               expected.c_str()) == 0; });
      Driver::Settle(owner);
      folderShown = Driver::Text(owner, IDC_FOLDER);
      Driver::Click(owner, IDCANCEL);
    });
    // The browser must be owned by the schedule dialog.
    EXPECT_EQ(browserOwner, owner);
    std::string expected = c.choose ? scratch.Path("chosen") : "C:\\Before";
    // Compared without regard to case, since the browser may return the folder's letters in a
    // different case from the scratch path.
    EXPECT_STRCASEEQ(folderShown.c_str(), expected.c_str());
    EXPECT_STRCASEEQ(dialog.folder.c_str(), expected.c_str());
  }
}

TEST_F(DialogsTest, ScheduleDialogWithLockedFolder) {
  Driver driver;
  dialogs::ScheduleDialog dialog({}, kDefaultFolder);
  // Locking the folder disables the label, the edit and the browse button, while the other
  // controls stay enabled.
  dialog.folderLocked = true;
  bool label = true, edit = true, browse = true, frequency = false;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    label = Driver::Enabled(w, IDC_FOLDER_LABEL);
    edit = Driver::Enabled(w, IDC_FOLDER);
    browse = Driver::Enabled(w, IDC_BROWSE);
    frequency = Driver::Enabled(w, IDC_FREQUENCY);
    Driver::Click(w, IDCANCEL);
  });
  EXPECT_FALSE(label);
  EXPECT_FALSE(edit);
  EXPECT_FALSE(browse);
  EXPECT_TRUE(frequency);
}

// The help button and F1 in the folder edit each make one HELP_CONTEXT call with the value 105.
TEST_F(DialogsTest, ScheduleDialogHelpShowsTopic105) {
  WinHelpCapture capture;
  Driver driver;
  dialogs::ScheduleDialog dialog({}, kDefaultFolder);
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_FREQUENCY);
    ASSERT_TRUE(w);
    Driver::Click(w, IDHELP);
    Driver::Focus(w, IDC_FOLDER);
    Driver::Press(w, VK_F1);
    Driver::Click(w, IDCANCEL);
  });
  ASSERT_EQ(capture.Calls().size(), 2u);
  for (const auto& call : capture.Calls()) {
    EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(call.data, 105);
  }
}

// ---- ScheduledRunDialog

struct RunTexts {
  // Texts of the next-run line, the frequency sentence and the not-now option.
  std::string nextRun, sentence, notNow;
  // States of the switch-off option, the next-run line and the sentence, plus whether update-now
  // is checked.
  bool switchOff = false, nextRunEnabled = false, sentenceEnabled = false, updateNowChecked = false;
};

// Shows a scheduled-run dialog for the stored schedule, reads its texts and states, and closes it
// with OK; if the window is never found, the texts stay at their defaults.
RunTexts ShowScheduledRun(const dialogs::StoredSchedule& stored, bool installMode = false) {
  Driver driver;
  dialogs::ScheduledRunDialog dialog(stored);
  dialog.installMode = installMode;
  RunTexts texts;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_UPDATE_NOW);
    if (!w) return;
    texts.nextRun = Driver::Text(w, IDC_NEXT_RUN);
    texts.sentence = Driver::Text(w, IDC_FREQUENCY_SENTENCE);
    texts.notNow = Driver::Text(w, IDC_NOT_NOW);
    texts.switchOff = Driver::Enabled(w, IDC_SWITCH_OFF);
    texts.nextRunEnabled = Driver::Enabled(w, IDC_NEXT_RUN);
    texts.sentenceEnabled = Driver::Enabled(w, IDC_FREQUENCY_SENTENCE);
    texts.updateNowChecked = Driver::Checked(w, IDC_UPDATE_NOW);
    Driver::Click(w, IDOK);
  });
  return texts;
}

TEST_F(DialogsTest, ScheduledRunSwitchedOff) {
  dialogs::StoredSchedule stored;
  stored.switchedOff = true;
  RunTexts texts = ShowScheduledRun(stored);
  std::string nextRun = LoadResString(IDS_NEXT_RUN);
  std::string off = LoadResString(IDS_SCHEDULE_OFF);
  // The next-run line keeps the part of IDS_NEXT_RUN before its first '%' and appends the off text
  // instead of a time.
  EXPECT_EQ(texts.nextRun, nextRun.substr(0, nextRun.find('%')) + off);
  EXPECT_EQ(texts.sentence, LoadResString(IDS_SCHEDULE_SENTENCE) + off + ".");
  // A schedule that is already off cannot be switched off: that option is disabled and update-now
  // is checked.
  EXPECT_FALSE(texts.switchOff);
  EXPECT_FALSE(texts.nextRunEnabled);
  EXPECT_FALSE(texts.sentenceEnabled);
  EXPECT_TRUE(texts.updateNowChecked);
}

TEST_F(DialogsTest, ScheduledRunShowsTheNextRunTime) {
  dialogs::StoredSchedule stored;
  stored.nextYear = 2027;
  stored.nextMonth = 5;
  stored.nextDay = 3;
  stored.hour = 7;
  stored.minute = 5;
  stored.second = 30;
  const struct {
    // -1 stands for a frequency that was never stored.
    int frequency;  // -1: absent
    UINT text;      // 0: empty
  } cases[] = {{0, IDS_FREQ_WEEKLY}, {1, IDS_FREQ_FOUR_WEEKS}, {-1, IDS_FREQ_FOUR_WEEKS},
               {2, IDS_FREQ_TWELVE_WEEKS}, {5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    stored.frequency = c.frequency;
    RunTexts texts = ShowScheduledRun(stored);
    // The time is written without a leading zero on the hour and with a leading space, as in "
    // 7:05:30".
    EXPECT_NE(texts.nextRun.find(" 7:05:30"), std::string::npos) << texts.nextRun;
    EXPECT_NE(texts.nextRun.find("2027"), std::string::npos) << texts.nextRun;
    EXPECT_EQ(texts.sentence,
              LoadResString(IDS_SCHEDULE_SENTENCE) + (c.text ? LoadResString(c.text) : "") + ".");
    EXPECT_TRUE(texts.switchOff);
    EXPECT_TRUE(texts.nextRunEnabled);
  }
}

// Without a real next date (none stored, or one no calendar has) the
// sentence says so instead of showing a time of day on no date.
TEST_F(DialogsTest, ScheduledRunWithoutARealNextDateSaysNoneIsSaved) {
  const struct {
    const char* name;
    // Hour -1 stands for no stored time at all; minute and second follow it below.
    int year, month, day, hour;
  } cases[] = {
      {"nothing stored", 0, 0, 0, -1},
      {"time of day only", 0, 0, 0, 7},
      {"month 13", 2027, 13, 3, 7},
      {"30 February", 2027, 2, 30, 7},
  };
  const std::string nextRun = LoadResString(IDS_NEXT_RUN);
  const std::string expected =
      nextRun.substr(0, nextRun.find('%')) + LoadResString(IDS_NO_NEXT_RUN);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs::StoredSchedule stored;
    stored.nextYear = c.year;
    stored.nextMonth = c.month;
    stored.nextDay = c.day;
    stored.hour = c.hour;
    // With a stored hour, minute and second are 5 and 30; without one, they are -1 too.
    stored.minute = c.hour < 0 ? -1 : 5;
    stored.second = c.hour < 0 ? -1 : 30;
    RunTexts texts = ShowScheduledRun(stored);
    EXPECT_EQ(texts.nextRun, expected);
    // The switch-off option stays enabled when the date is missing.
    EXPECT_TRUE(texts.switchOff) << "a schedule without a date can still be switched off";
    EXPECT_TRUE(texts.nextRunEnabled);
  }
}

TEST_F(DialogsTest, ScheduledRunInInstallModeOffersToCloseWithoutUpdating) {
  // In install mode, the not-now option is labelled with the close-without-updating string, and
  // otherwise it is not.
  EXPECT_EQ(ShowScheduledRun({}, true).notNow, LoadResString(IDS_CLOSE_WITHOUT_UPDATE));
  EXPECT_NE(ShowScheduledRun({}, false).notNow, LoadResString(IDS_CLOSE_WITHOUT_UPDATE));
}

TEST_F(DialogsTest, ScheduledRunChoices) {
  const struct {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR result;
    // 0 means update now, 1 not now, 2 switch off, 3 change schedule.
    int choice;
  } cases[] = {
      {"OK at once", [](HWND w) { Driver::Click(w, IDOK); }, IDOK, 0},
      {"not now", [](HWND w) { Driver::Click(w, IDC_NOT_NOW); Driver::Click(w, IDOK); }, IDOK, 1},
      {"switch off", [](HWND w) { Driver::Click(w, IDC_SWITCH_OFF); Driver::Click(w, IDOK); },
       IDOK, 2},
      {"back to update now",
       [](HWND w) {
         // Selecting switch off and then update now again leaves choice 0 once Enter ends the
         // dialog.
         Driver::Click(w, IDC_SWITCH_OFF);
         Driver::Click(w, IDC_UPDATE_NOW);
         Driver::Key(w, VK_RETURN);
       },
       IDOK, 0},
      {"change schedule", [](HWND w) { Driver::Click(w, IDC_CHANGE_SCHEDULE); }, IDOK, 3},
      {"Enter on change schedule",
       [](HWND w) {
         // Enter on the focused change-schedule button ends the dialog with IDOK, just like a
         // click on it.
         Driver::Focus(w, IDC_CHANGE_SCHEDULE);
         Driver::Key(w, VK_RETURN);
       },
       IDOK, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::ScheduledRunDialog dialog({});
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_UPDATE_NOW);
      ASSERT_TRUE(w);
      c.act(w);
      EXPECT_TRUE(Driver::WaitClosed(w));
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.choice, c.choice);
  }
}

// Escape and the close box each ask for confirmation: after No the dialog stays open, and after
// Yes it ends with IDCANCEL.
TEST_F(DialogsTest, ScheduledRunEscapeAndCloseAskBeforeStopping) {
  const struct {
    const char* name;
    std::function<void(HWND)> leave;
  } cases[] = {
      {"Escape", [](HWND w) { Driver::Key(w, VK_ESCAPE); }},
      {"close box", [](HWND w) { Driver::Close(w); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    dialogs::ScheduledRunDialog dialog({});
    std::string question, title;
    bool stayedAfterNo = false;
    INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_UPDATE_NOW);
      ASSERT_TRUE(w);
      c.leave(w);
      HWND ask = d.WaitForDialog(IDC_PROMPT_TEXT, w);
      ASSERT_TRUE(ask);
      question = Driver::Text(ask, IDC_PROMPT_TEXT);
      title = Driver::Title(ask);
      Driver::Click(ask, IDCANCEL);
      // Waits for the question to close before checking that the dialog is still open.
      Driver::WaitClosed(ask);
      Driver::Settle(w);
      stayedAfterNo = ::IsWindowVisible(w);
      // Leaving a second time asks again; this time the answer is yes.
      c.leave(w);
      ask = d.WaitForDialog(IDC_PROMPT_TEXT, w);
      ASSERT_TRUE(ask);
      Driver::Click(ask, IDOK);
    });
    EXPECT_TRUE(stayedAfterNo);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(question, LoadResString(IDS_CANCEL_CONFIRM_TEXT));
    EXPECT_EQ(title, LoadResString(IDS_CANCEL_CONFIRM_TITLE));
  }
}

TEST_F(DialogsTest, ScheduledRunPerControlHelpOnF1AndRightClick) {
  // Swaps in the recording help function; the previous one returned here is put back once the
  // dialog has closed.
  auto previous = win32::SetHelpFunction(&dialog_testing::RecordHelp);
  Driver driver;
  dialogs::ScheduledRunDialog dialog({});
  HWND radio = nullptr, change = nullptr;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_UPDATE_NOW);
    ASSERT_TRUE(w);
    radio = ::GetDlgItem(w, IDC_NOT_NOW);
    change = ::GetDlgItem(w, IDC_CHANGE_SCHEDULE);
    // Clicking the radio button gives it the focus, so F1 reports that control.
    Driver::Click(w, IDC_NOT_NOW);  // takes the focus
    Driver::Press(w, VK_F1);
    RECT r;
    ::GetWindowRect(change, &r);
    ::PostMessageA(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(change),
                   MAKELPARAM(r.left + 2, r.top + 2));
    Driver::Settle(w);
    Driver::Click(w, IDOK);
  });
  win32::SetHelpFunction(previous);
  // The list the dialog hands to help with both calls, compared element by element.
  const std::vector<DWORD> map{1042, DWORD(-1), 1043, 101, 1044, 102, 1045, 103,
                               1,    DWORD(-1), 1046, 104, 1022, 104, 156,  DWORD(-1)};
  const auto& calls = RecordedHelp();
  ASSERT_EQ(calls.size(), 2u);
  // F1 gives HELP_WM_HELP for the focused radio button; the right click gives HELP_CONTEXTMENU for
  // the button clicked on.
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_WM_HELP));
  EXPECT_EQ(calls[0].window, radio);
  EXPECT_EQ(calls[0].map, map);
  EXPECT_EQ(calls[1].command, static_cast<UINT>(HELP_CONTEXTMENU));
  EXPECT_EQ(calls[1].window, change);
  EXPECT_EQ(calls[1].map, map);
  for (const auto& call : calls) EXPECT_EQ(call.file, "C:\\Quorvex\\ENGLISH\\Torvane.hlp");
}

TEST_F(DialogsTest, ScheduledRunChangeButtonLooksPushedUnderTheMouse) {
  Driver driver;
  dialogs::ScheduledRunDialog dialog({});
  bool overButton = false, offButton = true;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_UPDATE_NOW);
    ASSERT_TRUE(w);
    HWND button = ::GetDlgItem(w, IDC_CHANGE_SCHEDULE);
    // The pointer really goes there: otherwise the leave tracking that the
    // first move starts reports at once that the mouse has left again.
    RECT onButton, onDialog;
    ::GetWindowRect(button, &onButton);
    ::GetWindowRect(w, &onDialog);
    ::SetCursorPos(onButton.left + 3, onButton.top + 3);
    ::PostMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    Driver::Settle(w);
    // The button reports BST_PUSHED while the mouse is over it and stops reporting it once the
    // mouse leaves.
    overButton = (::SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    ::SetCursorPos(onDialog.left + 2, onDialog.bottom - 2);
    ::PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    Driver::Settle(w);
    offButton = (::SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    Driver::Click(w, IDOK);
  });
  EXPECT_TRUE(overButton);
  EXPECT_FALSE(offButton);
  // Hovering chooses nothing: OK still ends the dialog with choice 0.
  EXPECT_EQ(dialog.choice, 0);
}

// ---- AccountDialog

TEST_F(DialogsTest, AccountDialogProposesTheCurrentUser) {
  char user[256];
  DWORD size = sizeof user;
  // The name of the current account, which the dialog must propose as the user name.
  ASSERT_TRUE(::GetUserNameA(user, &size));
  Driver driver;
  dialogs::AccountDialog dialog;
  std::string shownName;
  bool focusOnPassword = false;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USER_NAME);
    ASSERT_TRUE(w);
    shownName = Driver::Text(w, IDC_USER_NAME);
    // On a busy machine the dialog may take its focus a moment late.
    focusOnPassword = Driver::WaitFor(
        [&] { return Driver::FocusOf(w) == ::GetDlgItem(w, IDC_PASSWORD); }, 3000);
    Driver::Type(w, IDC_PASSWORD, "secret");
    Driver::Click(w, IDOK);
  });
  EXPECT_EQ(shownName, user);
  EXPECT_TRUE(focusOnPassword);
  EXPECT_EQ(result, IDOK);
  // OK returns the proposed name and the typed password.
  EXPECT_EQ(dialog.userName, user);
  EXPECT_EQ(dialog.password, "secret");
}

TEST_F(DialogsTest, AccountDialogRefusesAnUnknownUser) {
  char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(::GetUserNameA(user, &size));
  Driver driver;
  dialogs::AccountDialog dialog;
  std::string message, refilled;
  bool stillOpen = false, focusOnPassword = false;
  INT_PTR result = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_USER_NAME);
    ASSERT_TRUE(w);
    // The typed name contains "%s", so the message must show it unchanged in the resource's place
    // for a name rather than treat it as part of the format.
    Driver::Type(w, IDC_USER_NAME, "nobody%s-here");
    Driver::Click(w, IDOK);
    // The refusal is a prompt dialog owned by the account dialog, not a message box.
    HWND box = d.WaitForDialog(IDC_PROMPT_TEXT, w);
    ASSERT_TRUE(box);
    message = Driver::Text(box, IDC_PROMPT_TEXT);
    Driver::Click(box, IDOK);
    Driver::WaitClosed(box);
    Driver::Settle(w);
    stillOpen = ::IsWindowVisible(w);
    // After the refusal, the user name edit shows the current account again.
    refilled = Driver::Text(w, IDC_USER_NAME);
    // Focus comes back to the dialog after the box has gone: on a busy
    // machine that can take a moment longer than the settling.
    focusOnPassword = Driver::WaitFor(
        [&] { return Driver::FocusOf(w) == ::GetDlgItem(w, IDC_PASSWORD); }, 3000);
    Driver::Click(w, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(message, win32::Format(LoadResString(IDS_ACCOUNT_UNKNOWN).c_str(), "nobody%s-here"));
  EXPECT_EQ(refilled, user);
  EXPECT_TRUE(focusOnPassword);
}

// The current account is known; a made-up name, an empty name and a 300-character name are not.
TEST(KnownUser, LocalAccounts) {
  char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(::GetUserNameA(user, &size));
  EXPECT_TRUE(dialogs::IsKnownUser(user));
  EXPECT_FALSE(dialogs::IsKnownUser("no-such-user-here"));
  EXPECT_FALSE(dialogs::IsKnownUser(""));
  EXPECT_FALSE(dialogs::IsKnownUser(std::string(300, 'a')));
}

}  // namespace
