// The real update client under Wine: what each start leaves behind.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <regex>
#include <vector>

#include "env/path_text.h"
#include "env/settings_store.h"
#include "env/tests/env_guard.h"
#include "testing/common_data.h"
#include "testing/limited_token.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "testing/windows.h"
#include "win32/files.h"
#include "win32/instance_mutex.h"
#include "win32/handles.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

const char* const kPluginValues[] = {"CopyLogFile", "TempIniFile", "OilChange", "ScheduleUpdate"};
const std::string kHeader = "----- \\w+, \\w+ \\d\\d, \\d{4} - \\d\\d:\\d\\d:\\d\\d -----\r\n";

int CountHeaders(const std::string& log) {
  std::regex header(kHeader);
  return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), header),
                                        std::sregex_iterator()));
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wine reports a later Windows NT: the client keeps its work folders and
    // logs in its own folder below the common application data folder,
    // which is common_ here. TMP, which it inherits, is not used.
    ProcessStateGuard::Set("TMP", temp_.Path());
    for (const char* name : kPluginValues) env::WriteSetting(name, "left over");
  }

  std::string Client() const { return testing_support::DistFolder() + "\\Cadrelle\\Cadrelle.exe"; }
  std::optional<DWORD> Run(const std::string& arguments, const std::string& exe = {}) {
    return RunProgram("\"" + (exe.empty() ? Client() : exe) + "\" " + arguments);
  }
  std::string TempPath(const std::string& name) const {
    return testing_support::PrivateFolderIn(common_.Path()) + "\\" + name;
  }
  static std::vector<std::string> Names(const std::string& folder) {
    return testing_support::FolderNames(folder).value_or(std::vector<std::string>{});
  }
  void ExpectPluginValuesReset() {
    EXPECT_EQ(env::ReadSetting("CopyLogFile"), "");
    EXPECT_EQ(env::ReadSetting("TempIniFile"), "");
    EXPECT_EQ(env::ReadSetting("OilChange"), "0");
    EXPECT_EQ(env::ReadSetting("ScheduleUpdate"), "0");
  }

  std::string WorkFolder(int n, const std::string& inside = {}) const {
    return TempPath("DUVERUR\\qvx" + std::to_string(n)) + (inside.empty() ? "" : "\\" + inside);
  }
  // A work folder a run left two days ago, with an installer in it.
  void LeaveOld(int n) {
    ASSERT_TRUE(win32::CreateFolder(WorkFolder(n, "install")).ok);
    ASSERT_TRUE(testing_support::WriteFileBytes(WorkFolder(n, "setup.exe"), "MZ"));
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER then{{now.dwLowDateTime, now.dwHighDateTime}};
    then.QuadPart -= 2ull * 24 * 60 * 60 * 10000000;
    const FILETIME old{then.LowPart, then.HighPart};
    for (const std::string& path : {WorkFolder(n, "setup.exe"), WorkFolder(n, "install"), WorkFolder(n)}) {
      win32::FileHandle entry(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      ASSERT_TRUE(entry && ::SetFileTime(entry.get(), nullptr, nullptr, &old)) << path;
    }
  }

  ProcessStateGuard guard_;
  ScratchFolder temp_, common_;
  testing_support::CommonDataFolderGuard commonData_{common_.Path()};
};

// A start without a run makes its work folder and, at its end, cleans it
// up again: nothing of it is left.
TEST_F(Startup, EachStartLeavesOneHeaderAnEmptyCopyLogAndNoWorkFolder) {
  ASSERT_EQ(Run(""), 0u);
  EXPECT_EQ(CountHeaders(ReadFileBytes(TempPath("quorvex.log"))), 1);
  EXPECT_TRUE(win32::PathExists(TempPath("webcopy.log")));
  EXPECT_EQ(ReadFileBytes(TempPath("webcopy.log")), "");
  EXPECT_TRUE(win32::IsFolder(TempPath("DUVERUR")));
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR\\qvx1")));
  EXPECT_EQ(Names(temp_.Path()), std::vector<std::string>{});
  ExpectPluginValuesReset();

  // The copy log is rebuilt from nothing; the event log only grows.
  ASSERT_TRUE(testing_support::WriteFileBytes(TempPath("webcopy.log"), "INSTALL\\A.DLL\r\n"));
  ASSERT_EQ(Run(""), 0u);
  std::string log = ReadFileBytes(TempPath("quorvex.log"));
  EXPECT_EQ(CountHeaders(log), 2);
  EXPECT_TRUE(std::regex_match(log, std::regex(kHeader + kHeader))) << log;
  EXPECT_EQ(ReadFileBytes(TempPath("webcopy.log")), "");
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR\\qvx1")));
}

// With every work folder name held, a start has nowhere to work: it says
// so and ends, and nothing lands beside the program (every path of a run is
// the work folder's). Held: made within the day, or older but in use.
TEST_F(Startup, WithoutAWorkFolderTheStartIsReportedAndWritesNothingBesideTheProgram) {
  ScratchFolder app;
  const std::string exe = app.Path("Cadrelle\\Cadrelle.exe");
  ASSERT_TRUE(testing_support::CopyInto(Client(), exe));
  ASSERT_TRUE(testing_support::CopyInto(
      testing_support::DistFolder() + "\\Cadrelle\\ENGLISH\\gelvane.dll",
      app.Path("Cadrelle\\ENGLISH\\gelvane.dll")));
  std::vector<win32::FileHandle> held;
  for (int n = 1; n <= 100; ++n) {
    if (n % 2) {
      ASSERT_TRUE(win32::CreateFolder(WorkFolder(n)).ok);
    } else {
      ASSERT_NO_FATAL_FAILURE(LeaveOld(n));
      held.emplace_back(::CreateFileA(WorkFolder(n, "setup.exe").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(held.back());
    }
  }
  const std::string caption = "Cadrelle error: MakeWorkFolder[" + TempPath("DUVERUR") + "]";
  std::string shown;
  testing_support::WindowAnswerer answer(caption, [&](HWND box) {
    shown = testing_support::MessageBoxText(box);
    testing_support::ClickButton(box, IDOK);
  });
  EXPECT_EQ(Run("/W /L:ENGLISH", exe), 0u);
  EXPECT_TRUE(answer.Found()) << caption;
  EXPECT_NE(shown.find("#82"), std::string::npos) << shown;  // cannot make
  EXPECT_NE(ReadFileBytes(TempPath("quorvex.log")).find(caption + " : "), std::string::npos);
  // The program's folder holds what it held, and every held folder is there.
  EXPECT_EQ(Names(app.Path("Cadrelle")), (std::vector<std::string>{"Cadrelle.exe", "ENGLISH"}));
  EXPECT_EQ(Names(TempPath("DUVERUR")).size(), 100u);
  ExpectPluginValuesReset();
}

// Killed runs leave their work folders; once a day has passed, a start
// removes those that no running program uses, and goes on.
TEST_F(Startup, OldWorkFoldersAreRemovedAndTheStartGoesOn) {
  for (int n = 1; n <= 100; ++n) {
    if (n <= 60)
      ASSERT_NO_FATAL_FAILURE(LeaveOld(n));
    else
      ASSERT_TRUE(win32::CreateFolder(WorkFolder(n)).ok);
  }
  win32::FileHandle held(::CreateFileA(WorkFolder(7, "setup.exe").c_str(), GENERIC_READ,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  testing_support::WindowAnswerer error("Cadrelle error: MakeWorkFolder[" + TempPath("DUVERUR") + "]",
                                        [](HWND box) { testing_support::ClickButton(box, IDOK); }, 3000);
  ASSERT_EQ(Run(""), 0u);
  EXPECT_FALSE(error.Found());
  // This start's qvx1 came and went with it; the old ones but the one in
  // use are gone, and the new ones stay.
  for (int n = 1; n <= 100; ++n)
    EXPECT_EQ(win32::PathExists(WorkFolder(n)), n == 7 || n > 60) << n;
  EXPECT_EQ(ReadFileBytes(WorkFolder(7, "setup.exe")), "MZ");
  EXPECT_EQ(CountHeaders(ReadFileBytes(TempPath("quorvex.log"))), 1);
}

// Without a test's common data folder: the real place on this system.
TEST_F(Startup, TheLogsLieInTheClientsFolderBelowTheSystemsCommonDataFolder) {
  std::optional<std::string> log;
  {
    // The machine's own setting for this start.
    testing_support::CommonDataFolderGuard restored(std::nullopt);
    char buffer[MAX_PATH] = "";
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr,
                                             SHGFP_TYPE_CURRENT, buffer)));
    log = testing_support::PrivateFolderIn(buffer) + "\\quorvex.log";
    const int before = CountHeaders(ReadFileBytes(*log));
    ASSERT_EQ(Run(""), 0u);
    EXPECT_EQ(CountHeaders(ReadFileBytes(*log)), before + 1) << *log;
  }
  EXPECT_FALSE(win32::PathExists(TempPath("quorvex.log")));
  EXPECT_EQ(Names(temp_.Path()), std::vector<std::string>{});
}

TEST_F(Startup, AFileNamedLikeTheFirstWorkFolderTakesItsNumber) {
  ASSERT_TRUE(win32::CreateFolder(TempPath("DUVERUR")).ok);
  ASSERT_TRUE(testing_support::WriteFileBytes(TempPath("DUVERUR\\qvx1"), "not a folder"));
  ASSERT_EQ(Run(""), 0u);
  // The file is not taken for a folder, nor removed by the clean-up.
  EXPECT_FALSE(win32::IsFolder(TempPath("DUVERUR\\qvx1")));
  EXPECT_EQ(ReadFileBytes(TempPath("DUVERUR\\qvx1")), "not a folder");
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR\\qvx2")));
}

// One client per machine, by a file only administrators can open: the
// private folder's lock. A second start says so in the event log and ends
// before it sweeps, makes a work folder or touches the copy log.
TEST_F(Startup, ASecondStartEndsAtOnceButStillResetsThePluginValues) {
  ASSERT_TRUE(win32::CreateFolder(TempPath("")).ok);
  ASSERT_TRUE(testing_support::WriteFileBytes(TempPath("webcopy.log"), "INSTALL\\A.DLL\r\n"));
  win32::FileHandle first(::CreateFileA(TempPath("Cadrelle.lck").c_str(), GENERIC_READ | GENERIC_WRITE,
                                        0, nullptr, OPEN_ALWAYS, 0, nullptr));
  ASSERT_TRUE(first);
  ASSERT_EQ(Run("/W"), 0u);
  const std::string log = ReadFileBytes(TempPath("quorvex.log"));
  EXPECT_TRUE(std::regex_match(log, std::regex(kHeader + "Cadrelle error: Cadrelle.lck : another start "
                                                         "of the client is running: this one ends\r\n")))
      << log;
  EXPECT_EQ(ReadFileBytes(TempPath("webcopy.log")), "INSTALL\\A.DLL\r\n");
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR")));
  ExpectPluginValuesReset();
  first.reset();
  // Let go, the next start runs.
  ASSERT_EQ(Run(""), 0u);
  EXPECT_EQ(CountHeaders(ReadFileBytes(TempPath("quorvex.log"))), 2);
  EXPECT_EQ(ReadFileBytes(TempPath("webcopy.log")), "");
}

// The named mutex of earlier versions could be made first by any program of
// any account, and kept every update away: it no longer stops a start.
TEST_F(Startup, ANamedMutexAnyoneCanMakeNoLongerStopsTheClient) {
  win32::KernelHandle own(::CreateMutexA(nullptr, FALSE, "Global\\CadrelleProcess"));
  ASSERT_TRUE(own);
  ASSERT_EQ(Run(""), 0u);
  EXPECT_EQ(CountHeaders(ReadFileBytes(TempPath("quorvex.log"))), 1);
  own.reset();
  win32::KernelHandle other = testing_support::MutexOfAnotherAccount("Global\\CadrelleProcess");
  ASSERT_TRUE(other);
  ASSERT_EQ(Run(""), 0u);
  EXPECT_EQ(CountHeaders(ReadFileBytes(TempPath("quorvex.log"))), 2);
}

// XP's Run entry starts the client at every user's logon. A user who is not
// an administrator could not update: that start makes no folder below the
// common data folder, writes no log, shows nothing, and ends.
TEST_F(Startup, AStartByAUserWhoIsNotAnAdministratorLeavesNothingAndSaysNothing) {
  testing_support::WindowAnswerer error("Cadrelle error: MakeWorkFolder[" + TempPath("DUVERUR") + "]",
                                        [](HWND box) { testing_support::ClickButton(box, IDOK); }, 3000);
  for (const char* arguments : {"/S /L:ENGLISH", "/W", ""}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(testing_support::RunProgramWithoutAdministrators("\"" + Client() + "\" " + arguments), 0u);
    EXPECT_EQ(Names(common_.Path()), std::vector<std::string>{});
    EXPECT_EQ(Names(temp_.Path()), std::vector<std::string>{});
  }
  EXPECT_FALSE(error.Found());
}

// A copy of the client whose language folders hold probe libraries that
// record which one was loaded.
class Language : public Startup {
 protected:
  void SetUp() override {
    Startup::SetUp();
    exe_ = app_.Path("Cadrelle\\Cadrelle.exe");
    ASSERT_TRUE(testing_support::CopyInto(Client(), exe_));
    std::string probe = testing_support::WinePath(std::getenv("QV_BUILD")) +
                        "\\client\\probe_gelvane.dll";
    for (const char* language : {"ENGLISH", "FRENCH"})
      ASSERT_TRUE(testing_support::CopyInto(
          probe, app_.Path(std::string("Cadrelle\\") + language + "\\gelvane.dll")));
    probeLog_ = app_.Path("probe.log");
    ::SetEnvironmentVariableA("QV_PROBE_LOG", probeLog_.c_str());
  }
  void TearDown() override { ::SetEnvironmentVariableA("QV_PROBE_LOG", nullptr); }

  std::string Loaded() {
    std::string log = ReadFileBytes(probeLog_);
    ::DeleteFileA(probeLog_.c_str());
    return log;
  }

  ScratchFolder app_;
  std::string exe_, probeLog_;
};

TEST_F(Language, TheLanguageSwitchChoosesTheResourceLibrary) {
  struct Case {
    const char* arguments;
    const char* folder;
  } cases[] = {
      // "/X" is no switch: these starts make no run, which the probe
      // library (without dialogs) could not show.
      {"/X", "ENGLISH"},
      {"/L:FRENCH /X", "FRENCH"},
      {"/L:FRENCH/X", "FRENCH"},
      {"/l:FRENCH", "ENGLISH"},
      {"/X /L:", "ENGLISH"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.arguments, exe_), 0u) << c.arguments;
    EXPECT_EQ(Loaded(), app_.Path(std::string("Cadrelle\\") + c.folder + "\\gelvane.dll") + "\r\n")
        << c.arguments;
  }
}

TEST_F(Language, AMissingResourceLibraryIsReportedAndEndsTheStart) {
  std::string library = app_.Path("Cadrelle\\GERMAN\\gelvane.dll");
  std::string caption = "Cadrelle error: LoadLibrary[" + library + "]";
  std::string shown;
  testing_support::WindowAnswerer answer(caption, [&](HWND box) {
    shown = testing_support::MessageBoxText(box);
    testing_support::ClickButton(box, IDOK);
  });
  EXPECT_EQ(Run("/L:GERMAN /W", exe_), 0u);
  ASSERT_TRUE(answer.Found()) << caption;
  EXPECT_NE(shown.find("#126"), std::string::npos) << shown;  // module not found
  std::string log = ReadFileBytes(TempPath("quorvex.log"));
  EXPECT_NE(log.find(caption + " : "), std::string::npos) << log;
  EXPECT_EQ(Loaded(), "");
  ExpectPluginValuesReset();
  // The start's work folder is gone with it.
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR\\qvx1")));
}

// A language names one folder beside the program: anything that could lead
// elsewhere is reported like a missing library, and nothing is loaded, even
// where a library lies at the place it names.
TEST_F(Language, ALanguageThatIsNotOneFolderNameLoadsNothing) {
  // A library where "..\\Elsewhere" and "ENGLISH\\.." would lead.
  ASSERT_TRUE(testing_support::CopyInto(app_.Path("Cadrelle\\ENGLISH\\gelvane.dll"),
                                        app_.Path("Elsewhere\\gelvane.dll")));
  ASSERT_TRUE(testing_support::CopyInto(app_.Path("Cadrelle\\ENGLISH\\gelvane.dll"),
                                        app_.Path("Cadrelle\\gelvane.dll")));
  for (const char* language : {"..\\Elsewhere", "ENGLISH\\..", ".", "..", "FRENCH\\.", "C:Elsewhere"}) {
    SCOPED_TRACE(language);
    bool reported = false;
    const std::string caption = "Cadrelle error: LoadLibrary[" +
                                app_.Path(std::string("Cadrelle\\") + language + "\\gelvane.dll") + "]";
    testing_support::WindowAnswerer answer(caption, [&](HWND box) {
      reported = testing_support::MessageBoxText(box).find("#123") != std::string::npos;
      testing_support::ClickButton(box, IDOK);
    });
    EXPECT_EQ(Run(std::string("/L:") + language + " /W", exe_), 0u);
    EXPECT_TRUE(answer.Found());
    EXPECT_TRUE(reported) << "reported as an invalid name (#123)";
    EXPECT_EQ(Loaded(), "");
  }
}

TEST_F(Language, ALanguageTooLongForAPathIsRefusedWithoutOverflow) {
  std::string language(300, 'L');
  std::string library = app_.Path("Cadrelle\\" + language + "\\gelvane.dll");
  std::string caption = "Cadrelle error: LoadLibrary[" + library + "]";
  std::string shown;
  testing_support::WindowAnswerer answer(caption, [&](HWND box) {
    shown = testing_support::MessageBoxText(box);
    testing_support::ClickButton(box, IDOK);
  });
  EXPECT_EQ(Run("/W /L:" + language + " /L:" + language, exe_), 0u);
  ASSERT_TRUE(answer.Found());
  EXPECT_NE(shown.find("#206"), std::string::npos) << shown;  // name too long
  EXPECT_EQ(Loaded(), "");
}

}  // namespace
