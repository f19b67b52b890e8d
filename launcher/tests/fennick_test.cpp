// The real Fennick.exe under Wine, started from a scratch copy of its disc
// layout, driven through its windows by control number. The stand-ins for the
// update client and the installer record how they were started.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/tests/fennick_driver.h"
#include "resources/ids.h"
#include "testing/planted_libraries.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "testing/windows.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;
using dialog_testing::WinHelpCapture;
using launcher_testing::DiscLayout;
using launcher_testing::FennickRun;
using launcher_testing::Lower;
using launcher_testing::Record;

// Answers the cancel question that the launcher shows over `owner`.
void AnswerQuestion(const FennickRun& run, HWND owner, int button) {
  HWND question = run.WaitForDialog(IDC_PROMPT_ICON, owner);
  ASSERT_TRUE(question) << "no cancel question";
  Driver::Click(question, button);
  EXPECT_TRUE(Driver::WaitClosed(question));
}

void ExpectOneRecord(const DiscLayout& layout, const std::string& program,
                     const std::string& commandLine) {
  std::vector<Record> records = layout.Records();
  ASSERT_EQ(records.size(), 1u) << testing_support::ReadFileBytes(layout.Log());
  EXPECT_EQ(Lower(records[0].program), Lower(program));
  EXPECT_EQ(records[0].commandLine, commandLine);
  // The launcher's folder is the current folder of what it starts.
  EXPECT_EQ(Lower(records[0].folder), Lower(layout.AppFolder()));
}

struct Row {
  const char* name;
  const char* arguments;
  std::function<void(const FennickRun&, HWND)> act;
  enum { kClient, kInstaller, kNothing } starts;
  const char* expected;  // the client's command line, or the installer's switches
};

TEST(Fennick, EachChoiceStartsExactlyItsCommandLine) {
  auto click = [](std::vector<int> ids) {
    return [ids](const FennickRun&, HWND w) {
      for (int id : ids) Driver::Click(w, id);
    };
  };
  const Row rows[] = {
      {"update", "", click({IDC_LAUNCHER_SECOND}), Row::kClient, "cadrelle.exe /L:ENGLISH /W"},
      {"update with the option", "/L:FRENCH", click({IDC_LAUNCHER_OPTION, IDC_LAUNCHER_SECOND}),
       Row::kClient, "cadrelle.exe /L:FRENCH /W /U"},
      {"install with the option", "/L:GERMAN", click({IDC_LAUNCHER_OPTION, IDC_LAUNCHER_FIRST}),
       Row::kClient, "cadrelle.exe /L:GERMAN /U /C"},
      {"install from the disc", "", click({IDC_LAUNCHER_FIRST}), Row::kInstaller, " /L:ENGLISH"},
      {"install from the disc, French", "/L:FRENCH", click({IDC_LAUNCHER_FIRST}), Row::kInstaller,
       " /L:FRENCH"},
      {"Enter on the update button", "",
       [](const FennickRun&, HWND w) {
         Driver::Focus(w, IDC_LAUNCHER_SECOND);
         Driver::Key(w, VK_RETURN);
       },
       Row::kClient, "cadrelle.exe /L:ENGLISH /W"},
      {"Escape, confirmed", "",
       [](const FennickRun& run, HWND w) {
         Driver::Key(w, VK_ESCAPE);
         AnswerQuestion(run, w, IDOK);
       },
       Row::kNothing, ""},
      {"close box and Escape declined, then the close box confirmed", "/L:GERMAN",
       [](const FennickRun& run, HWND w) {
         Driver::Close(w);
         AnswerQuestion(run, w, IDCANCEL);
         Driver::Key(w, VK_ESCAPE);
         AnswerQuestion(run, w, IDCANCEL);
         EXPECT_TRUE(::IsWindowVisible(w));
         Driver::Close(w);
         AnswerQuestion(run, w, IDOK);
       },
       Row::kNothing, ""},
      {"lower-case /d is no direct mode", "/L:FRENCH /d", click({IDC_LAUNCHER_SECOND}),
       Row::kClient, "cadrelle.exe /L:FRENCH /W"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DiscLayout layout;
    FennickRun run(layout, row.arguments);
    ASSERT_TRUE(run.Started());
    HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(main) << "no main dialog";
    row.act(run, main);
    EXPECT_EQ(run.Wait(), 0u);
    switch (row.starts) {
      case Row::kClient:
        ExpectOneRecord(layout, layout.Client(), row.expected);
        break;
      case Row::kInstaller:
        // By its full path: the blank in "my disc" starts no other program.
        ExpectOneRecord(layout, layout.Installer(), layout.Installer() + row.expected);
        break;
      case Row::kNothing:
        EXPECT_TRUE(layout.Records().empty());
        break;
    }
    EXPECT_FALSE(layout.InstallerOfTheInternetLibraryRan());
  }
}

TEST(Fennick, DirectModeStartsTheClientWithTheLanguageAsRead) {
  struct Case {
    const char* arguments;
    const char* commandLine;
  } cases[] = {
      {"/D", "cadrelle.exe /L:ENGLISH /D"},
      {"/L:FRENCH /D", "cadrelle.exe /L:FRENCH /D"},
      {"/L:  GERMAN  /D", "cadrelle.exe /L:GERMAN /D"},
      {"/D /L: FRENCH", "cadrelle.exe /L:FRENCH /D"},
      {"/l:FRENCH /D", "cadrelle.exe /L:ENGLISH /D"},
      {"/L:/D", "cadrelle.exe /L:ENGLISH /D"},
      // A language without a folder: the English library stands in, and the
      // client is asked for English too.
      {"/L:ITALIAN /D", "cadrelle.exe /L:ENGLISH /D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    DiscLayout layout;
    FennickRun run(layout, c.arguments);
    EXPECT_EQ(run.Wait(), 0u);
    ExpectOneRecord(layout, layout.Client(), c.commandLine);
  }
}

TEST(Fennick, ASecondLauncherLeavesAtOnceWhileTheFirstWaitsForItsChild) {
  DiscLayout layout;
  std::string eventName = "QvLauncherHold" + std::to_string(::GetCurrentProcessId());
  win32::KernelHandle release(::CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  ASSERT_TRUE(release);
  ::SetEnvironmentVariableA("QV_RECORD_HOLD", eventName.c_str());
  FennickRun first(layout, "/D");
  ::SetEnvironmentVariableA("QV_RECORD_HOLD", nullptr);
  for (int i = 0; i < 300 && layout.Records().empty(); ++i) ::Sleep(50);
  ASSERT_EQ(layout.Records().size(), 1u) << "the client did not start";

  DWORD start = ::GetTickCount();
  FennickRun second(layout, "/D");
  EXPECT_EQ(second.Wait(10000), 0u);
  EXPECT_LT(::GetTickCount() - start, 5000u);
  // The second one showed nothing and started nothing; the first still waits.
  EXPECT_EQ(layout.Records().size(), 1u);
  EXPECT_TRUE(first.Running());
  FennickRun third(layout, "");
  EXPECT_EQ(third.Wait(10000), 0u);

  ::SetEvent(release.get());
  EXPECT_EQ(first.Wait(), 0u);
  EXPECT_EQ(layout.Records().size(), 1u);
}

// A launcher of another account holds a mutex this account may not open.
// The second launcher leaves all the same, and starts nothing.
TEST(Fennick, ALauncherOfAnotherAccountAlsoEndsASecondStart) {
  DiscLayout layout;
  win32::KernelHandle other = testing_support::MutexOfAnotherAccount("Global\\FennickProcess");
  ASSERT_TRUE(other);
  // This is what the second launcher meets: no handle, access denied.
  ASSERT_EQ(::CreateMutexA(nullptr, FALSE, "Global\\FennickProcess"), nullptr);
  ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  FennickRun run(layout, "/D");
  EXPECT_EQ(run.Wait(), 0u);
  EXPECT_TRUE(layout.Records().empty()) << testing_support::ReadFileBytes(layout.Log());
}

TEST(Fennick, TheAboutItemOpensTheAboutBox) {
  DiscLayout layout;
  FennickRun run(layout, "/L:GERMAN");
  HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
  ASSERT_TRUE(main);
  ::PostMessageA(main, WM_SYSCOMMAND, 16, 0);
  HWND about = run.WaitForDialog(IDC_ABOUT_ICON);
  ASSERT_TRUE(about);
  EXPECT_EQ(::GetWindow(about, GW_OWNER), main);
  Driver::Click(about, IDOK);
  EXPECT_TRUE(Driver::WaitClosed(about));
  EXPECT_TRUE(::IsWindowVisible(main));
  Driver::Click(main, IDC_LAUNCHER_SECOND);
  EXPECT_EQ(run.Wait(), 0u);
  ExpectOneRecord(layout, layout.Client(), "cadrelle.exe /L:GERMAN /W");
}

// Without the language's library the launcher speaks English, and so does
// whatever it starts: the client or installer would find no French library
// either.
TEST(Fennick, AMissingLanguageFallsBackToEnglishAndPassesEnglishOn) {
  struct Case {
    const char* name;
    const char* arguments;
    std::vector<int> clicks;  // none: direct mode shows no dialog
    bool installer;
    const char* expected;  // the client's command line, or the installer's switches
  };
  const Case cases[] = {
      {"update", "/L:FRENCH", {IDC_LAUNCHER_SECOND}, false, "cadrelle.exe /L:ENGLISH /W"},
      {"update with the option", "/L:FRENCH", {IDC_LAUNCHER_OPTION, IDC_LAUNCHER_SECOND}, false,
       "cadrelle.exe /L:ENGLISH /W /U"},
      {"install with the option", "/L:FRENCH", {IDC_LAUNCHER_OPTION, IDC_LAUNCHER_FIRST}, false,
       "cadrelle.exe /L:ENGLISH /U /C"},
      {"install from the disc", "/L:FRENCH", {IDC_LAUNCHER_FIRST}, true, " /L:ENGLISH"},
      {"direct", "/L:FRENCH /D", {}, false, "cadrelle.exe /L:ENGLISH /D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscLayout layout({"ENGLISH"});
    FennickRun run(layout, c.arguments);
    if (!c.clicks.empty()) {
      HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
      ASSERT_TRUE(main);
      EXPECT_EQ(Driver::Title(main), "Printer Software");
      for (int id : c.clicks) Driver::Click(main, id);
    }
    EXPECT_EQ(run.Wait(), 0u);
    if (c.installer) {
      ExpectOneRecord(layout, layout.Installer(), layout.Installer() + c.expected);
    } else {
      ExpectOneRecord(layout, layout.Client(), c.expected);
    }
  }
}

void SetText(HKEY root, const char* key, const char* name, const std::string& value) {
  HKEY opened = nullptr;
  if (::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
      ERROR_SUCCESS)
    return;
  ::RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  ::RegCloseKey(opened);
}

// The system's version as the launcher reads it (Windows NT's CurrentVersion),
// set for one test: Wine itself goes on as it is.
class ReportedWindowsVersion {
 public:
  explicit ReportedWindowsVersion(const char* version) {
    char buffer[64] = {};
    LONG size = sizeof buffer;
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
      DWORD bytes = static_cast<DWORD>(size) - 1;
      if (::RegQueryValueExA(opened, "CurrentVersion", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS)
        saved_ = buffer;
      ::RegCloseKey(opened);
    }
    Set(version);
  }
  ~ReportedWindowsVersion() { Set(saved_.c_str()); }

 private:
  static constexpr const char* kKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
  static void Set(const char* version) {
    SetText(HKEY_LOCAL_MACHINE, kKey, "CurrentVersion", version);
  }
  std::string saved_;
};

// The browser of this prefix for one test: .htm pages open with a copy of
// the recorder, which writes what it was asked to open into Log() (the
// desktop's shell that starts it does not pass the test's variables on).
// Wine's shell reads the classes root, not the user's own classes.
class RecordingBrowser {
 public:
  RecordingBrowser() {
    ::CopyFileA(launcher_testing::RecorderProgram().c_str(), Program().c_str(), FALSE);
    char buffer[256] = {};
    LONG size = sizeof buffer;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", buffer, &size) == ERROR_SUCCESS) saved_ = buffer;
    const std::string command = "\"" + Program() + "\" \"%1\"";
    SetText(HKEY_CLASSES_ROOT, ".htm", nullptr, "QvTestPage");
    SetText(HKEY_CLASSES_ROOT, "QvTestPage\\shell\\open\\command", nullptr, command);
  }
  ~RecordingBrowser() {
    for (const char* key : {"QvTestPage\\shell\\open\\command", "QvTestPage\\shell\\open",
                            "QvTestPage\\shell", "QvTestPage"})
      ::RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
    if (saved_.empty())
      ::RegDeleteKeyA(HKEY_CLASSES_ROOT, ".htm");
    else
      SetText(HKEY_CLASSES_ROOT, ".htm", nullptr, saved_);
  }
  std::string Program() const { return folder_.Path("browser.exe"); }
  std::string Log() const { return Program() + ".log"; }
  std::string Opened() const { return testing_support::ReadFileBytes(Log()); }

 private:
  testing_support::ScratchFolder folder_;
  std::string saved_;
};

// The help tests' languages: the one asked for, and English's after a
// fall-back to English's library.
struct HelpCase {
  const char* arguments;
  std::vector<std::string> languages;
  const char* helpFolder;
};
const HelpCase kHelpCases[] = {
    {"/L:GERMAN", {"ENGLISH", "FRENCH", "GERMAN"}, "GERMAN"},
    {"/L:FRENCH", {"ENGLISH"}, "ENGLISH"},
};

// Takes this thread's messages (the help call may be sent to a window of
// it) until `done` or ten seconds have passed; what `done` says last.
bool PumpUntil(const std::function<bool()>& done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start >= 10000) return false;
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    ::Sleep(10);
  }
  return true;
}

// On Windows Vista and later the help button opens the language's HTML
// page with the browser, and WinHelp is not called. The page is opened by
// the desktop's shell, which runs unelevated, not by the elevated launcher
// through its own file associations: the browser does not start in the
// launcher's folder nor with its variables.
TEST(Fennick, OnVistaTheHelpButtonOpensTheHtmlPageOfTheLanguageShown) {
  ReportedWindowsVersion vista("6.0");
  RecordingBrowser browser;
  for (const HelpCase& c : kHelpCases) {
    SCOPED_TRACE(c.arguments);
    WinHelpCapture capture;
    DiscLayout layout(c.languages);
    // The pages as the build lays them out beside each library.
    for (const std::string& language : c.languages)
      testing_support::WriteFileBytes(layout.AppFolder() + "\\" + language + "\\Torvane.htm",
                                      "<html></html>");
    FennickRun run(layout, c.arguments);
    HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(main);
    Driver::Click(main, IDC_LAUNCHER_HELP);
    const std::string page = Lower(layout.AppFolder() + "\\" + c.helpFolder + "\\Torvane.htm");
    const bool opened = PumpUntil(
        [&] { return Lower(browser.Opened()).find(page) != std::string::npos; });
    EXPECT_TRUE(opened) << browser.Opened() << testing_support::ReadFileBytes(layout.Log());
    EXPECT_EQ(Lower(browser.Opened()).find("|" + Lower(layout.AppFolder()) + "\r\n"),
              std::string::npos)
        << browser.Opened();
    EXPECT_TRUE(layout.Records().empty()) << testing_support::ReadFileBytes(layout.Log());
    ::DeleteFileA(browser.Log().c_str());
    EXPECT_TRUE(capture.Calls().empty());
    EXPECT_TRUE(::IsWindowVisible(main));
    Driver::Click(main, IDC_LAUNCHER_SECOND);
    EXPECT_EQ(run.Wait(), 0u);
  }
}

// A language names one folder beside the launcher: one that leads elsewhere
// is taken as missing, even where a library lies at the place it names.
TEST(Fennick, ALanguageThatIsNotOneFolderNameIsTakenAsMissing) {
  for (const char* language : {"..\\FRENCH", "ENGLISH\\..\\..\\FRENCH", "C:FRENCH"}) {
    SCOPED_TRACE(language);
    DiscLayout layout({"ENGLISH"});
    ASSERT_TRUE(testing_support::CopyInto(launcher_testing::DistLibrary("FRENCH"), layout.Disc() + "\\FRENCH\\gelvane.dll"));
    FennickRun run(layout, std::string("/L:") + language + " /D");
    EXPECT_EQ(run.Wait(), 0u);
    ExpectOneRecord(layout, layout.Client(), "cadrelle.exe /L:ENGLISH /D");
  }
}

// The help button opens the help of the language the dialogs speak: the one
// asked for, or English's when the launcher fell back to English's library.
// Windows XP: WinHelp.
TEST(Fennick, TheHelpButtonOpensTheHelpOfTheLanguageShown) {
  ReportedWindowsVersion xp("5.1");
  for (const HelpCase& c : kHelpCases) {
    SCOPED_TRACE(c.arguments);
    // WinHelpA finds this window and hands it the call; the launcher waits
    // for the answer, so this thread takes its messages while it waits.
    WinHelpCapture capture;
    DiscLayout layout(c.languages);
    FennickRun run(layout, c.arguments);
    HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
    ASSERT_TRUE(main);
    Driver::Click(main, IDC_LAUNCHER_HELP);
    PumpUntil([&] { return !capture.Calls().empty(); });
    ASSERT_EQ(capture.Calls().size(), 1u);
    EXPECT_EQ(capture.Calls()[0].command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(Lower(capture.Calls()[0].file),
              Lower(layout.AppFolder() + "\\" + c.helpFolder + "\\Torvane.hlp"));
    EXPECT_TRUE(::IsWindowVisible(main));  // help leaves the choice open
    Driver::Click(main, IDC_LAUNCHER_SECOND);
    EXPECT_EQ(run.Wait(), 0u);
  }
}

TEST(Fennick, WithoutAnyResourceLibraryItSaysSoAndStartsNothing) {
  for (const char* arguments : {"/L:FRENCH", "/D", ""}) {
    SCOPED_TRACE(arguments);
    DiscLayout layout({"GERMAN"});
    std::string shown;
    testing_support::WindowAnswerer answer("Fennick", [&](HWND box) {
      shown = testing_support::MessageBoxText(box);
      testing_support::ClickButton(box, IDOK);
    });
    FennickRun run(layout, arguments);
    EXPECT_EQ(run.Wait(), 1u);
    ASSERT_TRUE(answer.Found());
    EXPECT_NE(shown.find(layout.AppFolder() + "\\ENGLISH\\gelvane.dll"), std::string::npos)
        << shown;
    EXPECT_TRUE(layout.Records().empty());
  }
}

TEST(Fennick, ALibraryWithoutTheMainDialogStartsNothing) {
  DiscLayout layout(std::vector<std::string>{});
  std::string probe = testing_support::WinePath(std::getenv("QV_BUILD")) +
                      "\\client\\probe_gelvane.dll";
  ASSERT_TRUE(layout.SetLibrary("ENGLISH", probe));
  std::string shown;
  testing_support::WindowAnswerer answer("Fennick", [&](HWND box) {
    shown = testing_support::MessageBoxText(box);
    testing_support::ClickButton(box, IDOK);
  });
  FennickRun run(layout, "");
  EXPECT_EQ(run.Wait(), 2u);
  ASSERT_TRUE(answer.Found());
  EXPECT_NE(shown.find("ENGLISH\\gelvane.dll"), std::string::npos) << shown;
  EXPECT_TRUE(layout.Records().empty());
}

// The launcher runs elevated: libraries planted beside it under the names
// of the system libraries it uses are never loaded. Wine is told to prefer
// such files (for the launcher alone), as Windows prefers the program's
// folder for names it does not know. The main dialog (the common controls)
// and the client's start run.
TEST(Fennick, SystemLibrariesPlantedBesideTheLauncherAreNotLoaded) {
  DiscLayout layout;
  const std::string probe =
      testing_support::WinePath(std::getenv("QV_BUILD")) + "\\client\\probe_gelvane.dll";
  for (const char* name : {"wininet.dll", "lz32.dll", "comctl32.dll", "crypt32.dll"})
    ASSERT_TRUE(::CopyFileA(probe.c_str(), (layout.AppFolder() + "\\" + name).c_str(), FALSE));
  const std::string loaded = layout.Disc() + "\\planted.log";
  testing_support::PlantedLibraryPreference preferred(
      "Fennick.exe", {"wininet", "lz32", "comctl32", "crypt32"});
  ASSERT_TRUE(preferred.Set());
  ::SetEnvironmentVariableA("QV_PROBE_LOG", loaded.c_str());
  FennickRun run(layout, "/L:GERMAN");
  ::SetEnvironmentVariableA("QV_PROBE_LOG", nullptr);
  HWND main = run.WaitForDialog(IDC_LAUNCHER_FIRST);
  ASSERT_TRUE(main);
  Driver::Click(main, IDC_LAUNCHER_SECOND);
  EXPECT_EQ(run.Wait(), 0u);
  EXPECT_EQ(testing_support::ReadFileBytes(loaded), "") << "a planted library was loaded";
  ExpectOneRecord(layout, layout.Client(), "cadrelle.exe /L:GERMAN /W");
}

// The client missing beside the launcher: nothing starts, though a program
// of its name lies on the search path (the launcher runs elevated, and the
// search would start whatever a user put there).
TEST(Fennick, AProgramThatCannotStartEndsTheLauncherQuietly) {
  DiscLayout layout;
  ASSERT_TRUE(::DeleteFileA(layout.Client().c_str()));
  testing_support::ScratchFolder elsewhere;
  ASSERT_TRUE(::CopyFileA(launcher_testing::RecorderProgram().c_str(),
                          elsewhere.Path("cadrelle.exe").c_str(), FALSE));
  char path[32768] = {};
  const DWORD length = ::GetEnvironmentVariableA("PATH", path, sizeof path);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof path);
  const std::string searched = elsewhere.Path() + ";" + path;
  ::SetEnvironmentVariableA("PATH", searched.c_str());
  FennickRun run(layout, "/D");
  const auto exitCode = run.Wait(10000);
  ::SetEnvironmentVariableA("PATH", path);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(layout.Records().empty()) << testing_support::ReadFileBytes(layout.Log());
}

}  // namespace
