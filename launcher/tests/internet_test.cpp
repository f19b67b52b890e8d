// The real Fennick.exe on a system whose Internet library is missing. This
// program runs in a copy of the test prefix without wininet.dll
// (launcher/tests/without-wininet). With QV_SHOTS set to a folder, it also
// saves pictures of the main dialog and the prompt in each language there:
// <folder>\<LANGUAGE>\Fennick-1055.bmp and Fennick-1056.bmp.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "launcher/tests/fennick_driver.h"
#include "resources/ids.h"
#include "testing/window_picture.h"
#include "win32/files.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;
using launcher_testing::DiscLayout;
using launcher_testing::FennickRun;
using launcher_testing::Lower;

// The prompt has the text control but, unlike the cancel question, no icon.
HWND WaitForPrompt(const FennickRun& run) {
  return run.WaitForDialog(IDC_INTERNET_TEXT, nullptr, IDC_PROMPT_ICON);
}

void Decline(const FennickRun& run, HWND prompt) {
  Driver::Click(prompt, IDCANCEL);
  HWND question = run.WaitForDialog(IDC_PROMPT_ICON, prompt);
  ASSERT_TRUE(question) << "no cancel question";
  EXPECT_EQ(::GetWindow(question, GW_OWNER), prompt);
  Driver::Click(question, IDOK);
}

TEST(FennickWithoutInternetLibrary, TheSystemFolderReallyLacksIt) {
  char system[MAX_PATH];
  UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_FALSE(win32::PathExists(std::string(system, n) + "\\wininet.dll"))
      << "run this program through launcher/tests/without-wininet";
}

struct Case {
  const char* name;
  const char* arguments;
  std::vector<int> mainClicks;  // empty: direct mode, no main dialog
  bool confirm;                 // OK in the prompt, else Cancel confirmed
  bool internetInstallerRuns;
  const char* client;           // the client's command line; empty: nothing starts
};

TEST(FennickWithoutInternetLibrary, ThePromptDecidesWhatStarts) {
  const Case cases[] = {
      {"update, prompt confirmed", "", {IDC_LAUNCHER_SECOND}, true, true,
       "cadrelle.exe /L:ENGLISH /W"},
      {"update, prompt declined", "", {IDC_LAUNCHER_SECOND}, false, false, ""},
      {"set up from the disc, prompt confirmed", "/L:FRENCH",
       {IDC_LAUNCHER_OPTION, IDC_LAUNCHER_FIRST}, true, true, "cadrelle.exe /L:FRENCH /U /C"},
      {"set up from the disc, prompt declined", "/L:FRENCH",
       {IDC_LAUNCHER_OPTION, IDC_LAUNCHER_FIRST}, false, false, ""},
      {"direct mode, prompt declined", "/L:GERMAN /D", {}, false, false,
       "cadrelle.exe /L:GERMAN /D"},
      {"direct mode, prompt confirmed", "/D", {}, true, true, "cadrelle.exe /L:ENGLISH /D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscLayout layout;
    FennickRun run(layout, c.arguments);
    ASSERT_TRUE(run.Started());
    if (!c.mainClicks.empty()) {
      HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
      ASSERT_TRUE(main);
      for (int id : c.mainClicks) Driver::Click(main, id);
    }
    HWND prompt = WaitForPrompt(run);
    ASSERT_TRUE(prompt) << "no prompt";
    // Nothing has started while the prompt is up.
    EXPECT_TRUE(layout.Records().empty());
    if (c.confirm)
      Driver::Click(prompt, IDOK);
    else
      Decline(run, prompt);
    EXPECT_EQ(run.Wait(), 0u);
    EXPECT_EQ(layout.InstallerOfTheInternetLibraryRan(), c.internetInstallerRuns);
    if (c.internetInstallerRuns) {
      std::string log = testing_support::ReadFileBytes(layout.InternetLog());
      EXPECT_EQ(Lower(log), Lower("wintdist.exe ran in " + layout.AppFolder() + " with []\r\n"));
    }
    std::vector<launcher_testing::Record> records = layout.Records();
    if (*c.client) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(Lower(records[0].program), Lower(layout.Client()));
      EXPECT_EQ(records[0].commandLine, c.client);
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
}

TEST(FennickWithoutInternetLibrary, TheInstallerFromTheDiscNeedsNoInternetLibrary) {
  DiscLayout layout;
  FennickRun run(layout, "");
  HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
  ASSERT_TRUE(main);
  Driver::Click(main, IDC_LAUNCHER_FIRST);
  EXPECT_EQ(run.Wait(), 0u);
  EXPECT_FALSE(layout.InstallerOfTheInternetLibraryRan());
  std::vector<launcher_testing::Record> records = layout.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].commandLine, layout.Installer() + " /L:ENGLISH");
}

// Each language shows both dialogs with its own texts; with QV_SHOTS set,
// pictures of them are kept for people to look at.
TEST(FennickWithoutInternetLibrary, EachLanguageShowsBothDialogs) {
  const char* shots = std::getenv("QV_SHOTS");
  std::string captions[2];
  for (const char* language : {"ENGLISH", "FRENCH", "GERMAN"}) {
    SCOPED_TRACE(language);
    DiscLayout layout;
    FennickRun run(layout, std::string("/L:") + language);
    HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(main);
    std::string folder = shots ? testing_support::WinePath(shots) + "\\" + language : "";
    if (shots) {
      ::CreateDirectoryA(folder.c_str(), nullptr);
      ::Sleep(300);
      EXPECT_TRUE(testing_support::SaveWindowBmp(main, folder + "\\Fennick-1055.bmp"));
    }
    std::string mainTitle = Driver::Title(main);
    Driver::Click(main, IDC_LAUNCHER_SECOND);
    HWND prompt = WaitForPrompt(run);
    ASSERT_TRUE(prompt);
    std::string promptText = Driver::Text(prompt, IDC_INTERNET_TEXT);
    if (shots) {
      ::Sleep(300);
      EXPECT_TRUE(testing_support::SaveWindowBmp(prompt, folder + "\\Fennick-1056.bmp"));
    }
    EXPECT_FALSE(promptText.empty());
    // No two languages share a text.
    for (const std::string& earlier : captions) EXPECT_NE(earlier, mainTitle + "|" + promptText);
    (captions[0].empty() ? captions[0] : captions[1]) = mainTitle + "|" + promptText;
    Decline(run, prompt);
    EXPECT_EQ(run.Wait(), 0u);
    EXPECT_TRUE(layout.Records().empty());
  }
}

}  // namespace
