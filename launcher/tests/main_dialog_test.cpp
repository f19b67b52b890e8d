// The launcher's dialogs shown for real on the test display with the English
// resource library, driven through their controls by number.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "launcher/internet_check.h"
#include "launcher/main_dialog.h"
#include "resources/ids.h"
#include "testing/english_resources.h"
#include "testing/scratch.h"
#include "win32/handles.h"
#include "win32/help.h"
#include "win32/resources.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;
using dialog_testing::RecordedHelp;
using launcher::MainDialog;

// This path only has to match: help requests go to the recorder, and the tests compare the file
// each request names with this string.
constexpr const char* kHelpFile = "C:\\DISC\\ENGLISH\\Torvane.hlp";

class LauncherDialogs : public ::testing::Test {
 protected:
  // Runs once for the suite. It loads the English library, then points help at RecordHelp, whose
  // entries the tests read back through RecordedHelp().
  static void SetUpTestSuite() {
    resources_.emplace();
    ASSERT_TRUE(resources_->get()) << "the English resource library is missing";
    win32::SetHelpFile(kHelpFile);
    win32::SetHelpFunction(&dialog_testing::RecordHelp);
  }
  // Undoes the suite setup: help stops going to the recorder and the library is released.
  static void TearDownTestSuite() {
    win32::SetHelpFunction(nullptr);
    resources_.reset();
  }
  // Cleared before each test, so counts such as "two help calls" hold only that test's requests.
  void SetUp() override { RecordedHelp().clear(); }

  // An optional, so the library is loaded in SetUpTestSuite and freed in TearDownTestSuite rather
  // than at static start-up and exit.
  static inline std::optional<testing_support::EnglishResources> resources_;
};

// The confirmation (142) that a step opened over `owner`: answers it.
void AnswerQuestion(Driver& d, HWND owner, int button, std::string* text = nullptr,
                    std::string* title = nullptr) {
  // Waits for a dialog holding the prompt icon, then checks that it belongs to the window whose
  // step opened it.
  HWND question = d.WaitForDialog(IDC_PROMPT_ICON, owner);
  ASSERT_TRUE(question) << "no cancel question";
  EXPECT_EQ(::GetWindow(question, GW_OWNER), owner);
  // Text and title are read before the click, because the question window is gone afterwards.
  if (text) *text = Driver::Text(question, IDC_PROMPT_TEXT);
  if (title) *title = Driver::Title(question);
  Driver::Click(question, button);
  // The caller goes on with the owner only once the question is closed.
  EXPECT_TRUE(Driver::WaitClosed(question));
}

// One way of ending the main dialog. act drives the open window; choice, optionOn and endCode are
// what DoModal must leave and return.
struct OutcomeCase {
  const char* name;
  std::function<void(Driver&, HWND)> act;
  int choice;
  bool optionOn;
  INT_PTR endCode;
};

// The end code alone does not tell the outcome: install ends with IDCANCEL and choice 0, update
// with IDOK and choice 1. Enter on the option also ends with IDOK but leaves choice 0. A confirmed
// cancel gives IDCANCEL and choice 2.
TEST_F(LauncherDialogs, EachWayOutGivesItsOutcome) {
  const OutcomeCase cases[] = {
      {"install button", [](Driver&, HWND w) { Driver::Click(w, IDC_LAUNCHER_FIRST); }, 0, false,
       IDCANCEL},
      {"update button", [](Driver&, HWND w) { Driver::Click(w, IDC_LAUNCHER_SECOND); }, 1, false,
       IDOK},
      {"option, update",
       [](Driver&, HWND w) {
         Driver::Click(w, IDC_LAUNCHER_OPTION);
         Driver::Click(w, IDC_LAUNCHER_SECOND);
       },
       1, true, IDOK},
      {"option, install",
       [](Driver&, HWND w) {
         Driver::Click(w, IDC_LAUNCHER_OPTION);
         Driver::Click(w, IDC_LAUNCHER_FIRST);
       },
       0, true, IDCANCEL},
      {"option on and off again, install",
       [](Driver&, HWND w) {
         Driver::Click(w, IDC_LAUNCHER_OPTION);
         Driver::Click(w, IDC_LAUNCHER_OPTION);
         Driver::Click(w, IDC_LAUNCHER_FIRST);
       },
       0, false, IDCANCEL},
      {"Enter on the install button",
       [](Driver&, HWND w) {
         Driver::Focus(w, IDC_LAUNCHER_FIRST);
         Driver::Key(w, VK_RETURN);
       },
       0, false, IDCANCEL},
      {"Enter on the update button",
       [](Driver&, HWND w) {
         Driver::Focus(w, IDC_LAUNCHER_SECOND);
         Driver::Key(w, VK_RETURN);
       },
       1, false, IDOK},
      {"Enter on the option takes the dialog's own course",
       [](Driver&, HWND w) {
         Driver::Click(w, IDC_LAUNCHER_OPTION);
         Driver::Focus(w, IDC_LAUNCHER_OPTION);
         Driver::Key(w, VK_RETURN);
       },
       0, true, IDOK},
      {"Escape, confirmed",
       [](Driver& d, HWND w) {
         Driver::Key(w, VK_ESCAPE);
         AnswerQuestion(d, w, IDOK);
       },
       2, false, IDCANCEL},
      {"close box, confirmed",
       [](Driver& d, HWND w) {
         Driver::Close(w);
         AnswerQuestion(d, w, IDOK);
       },
       2, false, IDCANCEL},
      {"Escape declined, close box declined, then update",
       [](Driver& d, HWND w) {
         Driver::Key(w, VK_ESCAPE);
         AnswerQuestion(d, w, IDCANCEL);
         EXPECT_TRUE(::IsWindowVisible(w));
         Driver::Close(w);
         AnswerQuestion(d, w, IDCANCEL);
         EXPECT_TRUE(::IsWindowVisible(w));
         Driver::Click(w, IDC_LAUNCHER_SECOND);
       },
       1, false, IDOK},
  };
  // Each case gets a fresh driver and dialog, so no state carries over from the previous case.
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    MainDialog dialog;
    // The seeded 7 and true must both be overwritten. "Option on and off again" expecting false
    // proves optionOn is reset rather than kept.
    dialog.choice = 7;  // the dialog starts from its own values
    dialog.optionOn = true;
    // Run calls DoModal and drives its window with the second function; the value returned is
    // DoModal's result.
    INT_PTR end = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
      ASSERT_TRUE(w);
      c.act(d, w);
      // Checks that the action really ended the dialog, rather than only that a result came back.
      EXPECT_TRUE(Driver::WaitClosed(w));
    });
    EXPECT_EQ(end, c.endCode);
    EXPECT_EQ(dialog.choice, c.choice);
    EXPECT_EQ(dialog.optionOn, c.optionOn);
  }
}

// Escape opens the question, whose text and title must equal the library's strings.
TEST_F(LauncherDialogs, TheCancelQuestionUsesTheLibrarysTexts) {
  Driver driver;
  MainDialog dialog;
  std::string text, title;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(w);
    Driver::Key(w, VK_ESCAPE);
    AnswerQuestion(d, w, IDOK, &text, &title);
  });
  EXPECT_EQ(text, win32::LoadResString(IDS_LAUNCHER_CANCEL_TEXT));
  EXPECT_EQ(title, win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE));
  // Guards against both sides being equally empty, for example when a string fails to load.
  EXPECT_FALSE(text.empty());
}

// Everything is read while the dialog is up, and update is clicked to end it. The checks run
// afterwards, outside the driving function.
TEST_F(LauncherDialogs, OpensWithIconsPicturesAndTheAboutItem) {
  Driver driver;
  MainDialog dialog;
  HICON big = nullptr, smallIcon = nullptr, dragIcon = nullptr;
  std::string lastItem;
  UINT lastId = 0, separatorType = 0;
  SIZE install{}, update{}, help{};
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(w);
    big = reinterpret_cast<HICON>(::SendMessageA(w, WM_GETICON, ICON_BIG, 0));
    smallIcon = reinterpret_cast<HICON>(::SendMessageA(w, WM_GETICON, ICON_SMALL, 0));
    dragIcon = reinterpret_cast<HICON>(::SendMessageA(w, WM_QUERYDRAGICON, 0, 0));
    HMENU menu = ::GetSystemMenu(w, FALSE);
    int count = ::GetMenuItemCount(menu);
    char text[128] = {};
    ::GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
    lastItem = text;
    lastId = ::GetMenuItemID(menu, count - 1);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoA(menu, count - 2, TRUE, &info);
    separatorType = info.fType;
    auto sizeOf = [&](int id) {
      RECT r;
      ::GetWindowRect(::GetDlgItem(w, id), &r);
      return SIZE{r.right - r.left, r.bottom - r.top};
    };
    install = sizeOf(IDC_LAUNCHER_FIRST);
    update = sizeOf(IDC_LAUNCHER_SECOND);
    help = sizeOf(IDC_LAUNCHER_HELP);
    Driver::Click(w, IDC_LAUNCHER_SECOND);
  });
  EXPECT_TRUE(big);
  EXPECT_TRUE(smallIcon);
  // The drag icon is expected to be the same handle as the big icon.
  EXPECT_EQ(dragIcon, big);
  EXPECT_EQ(lastItem, win32::LoadResString(IDS_ABOUT_MENU));
  EXPECT_EQ(lastId, MainDialog::kAboutCommand);
  EXPECT_TRUE(separatorType & MFT_SEPARATOR);
  // Each button takes the size of its pictures.
  EXPECT_EQ(install.cx, 48);
  // 48 by 48 for install and update, 32 by 28 for help: the sizes of their bitmaps.
  EXPECT_EQ(install.cy, 48);
  EXPECT_EQ(update.cx, 48);
  EXPECT_EQ(update.cy, 48);
  EXPECT_EQ(help.cx, 32);
  EXPECT_EQ(help.cy, 28);
}

// The pixels inside a picture button on the screen are those of its bitmap
// (the up or focused state: they differ only in the dotted focus frame).
TEST_F(LauncherDialogs, PictureButtonsDrawTheirBitmaps) {
  // The first letter picks the button; the name plus "U" is the up-state bitmap in the English
  // library.
  for (const char* name : {"INSTALL", "UPDATE", "HELP"}) {
    SCOPED_TRACE(name);
    int id = name[0] == 'I' ? IDC_LAUNCHER_FIRST : name[0] == 'U' ? IDC_LAUNCHER_SECOND
                                                                     : IDC_LAUNCHER_HELP;
    win32::GdiObject picture(::LoadImageA(resources_->get(), (std::string(name) + "U").c_str(),
                                          IMAGE_BITMAP, 0, 0, 0));
    ASSERT_TRUE(picture);
    BITMAP size{};
    ::GetObjectA(picture.get(), sizeof size, &size);
    // The bitmap is selected into a memory DC so GetPixel can read it at the same coordinates as
    // the button's client area.
    win32::MemoryDc memory(::CreateCompatibleDC(nullptr));
    HGDIOBJ old = ::SelectObject(memory.get(), picture.get());
    int compared = 0, differing = 0;
    Driver driver;
    MainDialog dialog;
    driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
      ASSERT_TRUE(w);
      HWND button = ::GetDlgItem(w, id);
      ::SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      ::InvalidateRect(button, nullptr, TRUE);
      ::UpdateWindow(button);
      // Topmost, repainted and settled, with a pause, so that no other window and no pending paint
      // changes the pixels read.
      Driver::Settle(w);
      ::Sleep(200);
      HDC screen = ::GetDC(button);
      // Samples every second pixel, 5 pixels in from each edge. A 48-wide bitmap gives 19 by 19 =
      // 361 samples; help (32 by 28) gives 11 by 9 = 99, both above 50.
      for (int y = 5; y < size.bmHeight - 5; y += 2)
        for (int x = 5; x < size.bmWidth - 5; x += 2) {
          ++compared;
          if (::GetPixel(screen, x, y) != ::GetPixel(memory.get(), x, y)) ++differing;
        }
      ::ReleaseDC(button, screen);
      Driver::Click(w, IDC_LAUNCHER_SECOND);
    });
    ::SelectObject(memory.get(), old);
    // Requiring more than 50 samples keeps a tiny or unread bitmap from passing with zero
    // differences.
    EXPECT_GT(compared, 50);
    EXPECT_EQ(differing, 0);
  }
}

// A click and Enter on help each give one HELP_CONTENTS request for the help file. The dialog
// stays open, and update then ends it normally.
TEST_F(LauncherDialogs, HelpButtonClickAndEnterOpenTheContentsAndTheDialogStays) {
  Driver driver;
  MainDialog dialog;
  INT_PTR end = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(w);
    Driver::Click(w, IDC_LAUNCHER_HELP);
    EXPECT_TRUE(::IsWindowVisible(w));
    Driver::Focus(w, IDC_LAUNCHER_HELP);
    Driver::Key(w, VK_RETURN);
    EXPECT_TRUE(::IsWindowVisible(w));
    Driver::Click(w, IDC_LAUNCHER_SECOND);
  });
  EXPECT_EQ(end, IDOK);
  EXPECT_EQ(dialog.choice, 1);
  ASSERT_EQ(RecordedHelp().size(), 2u);
  for (const auto& call : RecordedHelp()) {
    EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(call.file, kHelpFile);
  }
}

TEST_F(LauncherDialogs, F1AndRightClickUseTheHelpMap) {
  // Read as pairs of control number and help context: only 1005 has a context (100), and every
  // other control is paired with DWORD(-1).
  const std::vector<DWORD> map = {1005, 100,         1017, DWORD(-1), 1008, DWORD(-1),
                                  1060, DWORD(-1),   1061, DWORD(-1), 1023, DWORD(-1),
                                  1024, DWORD(-1),   1022, DWORD(-1), 1055, DWORD(-1)};
  Driver driver;
  MainDialog dialog;
  HWND option = nullptr;
  driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(w);
    option = ::GetDlgItem(w, IDC_LAUNCHER_OPTION);
    Driver::Focus(w, IDC_LAUNCHER_OPTION);
    // F1 on the focused option is recorded as HELP_WM_HELP for that control.
    Driver::Press(w, VK_F1);
    RECT r;
    ::GetWindowRect(option, &r);
    ::SendMessageA(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(option),
                   MAKELPARAM(r.left + 2, r.top + 2));
    Driver::Click(w, IDC_LAUNCHER_SECOND);
  });
  ASSERT_EQ(RecordedHelp().size(), 2u);
  EXPECT_EQ(RecordedHelp()[0].command, static_cast<UINT>(HELP_WM_HELP));
  EXPECT_EQ(RecordedHelp()[0].window, option);
  EXPECT_EQ(RecordedHelp()[0].map, map);
  EXPECT_EQ(RecordedHelp()[1].command, static_cast<UINT>(HELP_CONTEXTMENU));
  EXPECT_EQ(RecordedHelp()[1].window, option);
  EXPECT_EQ(RecordedHelp()[1].map, map);
  EXPECT_EQ(RecordedHelp()[1].file, kHelpFile);
}

TEST_F(LauncherDialogs, TheAboutItemOpensTheAboutBoxAndOtherCommandsPass) {
  Driver driver;
  MainDialog dialog;
  int aboutBoxes = 0;
  bool minimised = false;
  INT_PTR end = driver.Run([&] { return dialog.DoModal(); }, [&](Driver& d) {
    HWND w = d.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(w);
    // The command is compared with its low four bits cleared.
    for (WPARAM command : {WPARAM(16), WPARAM(16 | 0x7)}) {
      ::PostMessageA(w, WM_SYSCOMMAND, command, 0);
      HWND about = d.WaitForDialog(IDC_ABOUT_ICON, w);
      if (!about) continue;
      ++aboutBoxes;
      EXPECT_EQ(::GetWindow(about, GW_OWNER), w);
      EXPECT_EQ(Driver::Title(about), "About Fennick");
      Driver::Click(about, IDOK);
      EXPECT_TRUE(Driver::WaitClosed(about));
      EXPECT_TRUE(::IsWindowVisible(w));
    }
    ::PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Driver::Settle(w);
    minimised = ::IsIconic(w) != FALSE;
    ::PostMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    Driver::Settle(w);
    Driver::Click(w, IDC_LAUNCHER_FIRST);
  });
  EXPECT_EQ(aboutBoxes, 2);
  EXPECT_TRUE(minimised);
  EXPECT_EQ(end, IDCANCEL);
  EXPECT_EQ(dialog.choice, 0);
}

// OK and Enter end the prompt with IDOK. Cancel, Escape and the close box each open the question,
// and only OK there ends the prompt with IDCANCEL; declining leaves it open.
TEST_F(LauncherDialogs, TheInternetPromptEndsWithCancelOnlyWhenThatIsConfirmed) {
  struct Case {
    const char* name;
    std::function<void(Driver&, HWND)> act;
    INT_PTR endCode;
  } cases[] = {
      {"install", [](Driver&, HWND w) { Driver::Click(w, IDOK); }, IDOK},
      {"Enter", [](Driver&, HWND w) { Driver::Key(w, VK_RETURN); }, IDOK},
      {"cancel, confirmed",
       [](Driver& d, HWND w) {
         Driver::Click(w, IDCANCEL);
         AnswerQuestion(d, w, IDOK);
       },
       IDCANCEL},
      {"Escape, confirmed",
       [](Driver& d, HWND w) {
         Driver::Key(w, VK_ESCAPE);
         AnswerQuestion(d, w, IDOK);
       },
       IDCANCEL},
      {"close box declined, cancel declined, then install",
       [](Driver& d, HWND w) {
         Driver::Close(w);
         AnswerQuestion(d, w, IDCANCEL);
         Driver::Click(w, IDCANCEL);
         AnswerQuestion(d, w, IDCANCEL);
         EXPECT_TRUE(::IsWindowVisible(w));
         Driver::Click(w, IDOK);
       },
       IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver driver;
    launcher::InternetPrompt prompt;
    INT_PTR end = driver.Run([&] { return prompt.DoModal(); }, [&](Driver& d) {
      HWND w = d.WaitForDialog(IDC_INTERNET_TEXT);
      ASSERT_TRUE(w);
      c.act(d, w);
      EXPECT_TRUE(Driver::WaitClosed(w));
    });
    EXPECT_EQ(end, c.endCode);
  }
}

TEST(LauncherInternetLibrary, IsLookedForInTheSystemFolder) {
  char system[MAX_PATH];
  UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  // GetSystemDirectoryA returns the length without the terminator, so string(system, n) is the
  // folder itself, followed by "\wininet.dll".
  EXPECT_EQ(launcher::InternetLibraryPath(), std::string(system, n) + "\\wininet.dll");
}

}  // namespace
