// The real update client under Wine: what each start leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

#include "env/path_text.h"
#include "env/settings_store.h"
#include "env/tests/env_guard.h"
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
    // The client places its work folder and logs by TMP; it inherits ours.
    ProcessStateGuard::Set("TMP", temp_.Path());
    for (const char* name : kPluginValues) env::WriteSetting(name, "left over");
  }

  std::string Client() const { return testing_support::DistFolder() + "\\Cadrelle\\Cadrelle.exe"; }
  std::optional<DWORD> Run(const std::string& arguments, const std::string& exe = {}) {
    return RunProgram("\"" + (exe.empty() ? Client() : exe) + "\" " + arguments);
  }
  std::string TempPath(const std::string& name) const {
    return env::ToUpper(temp_.Path()) + "\\" + name;
  }
  void ExpectPluginValuesReset() {
    EXPECT_EQ(env::ReadSetting("CopyLogFile"), "");
    EXPECT_EQ(env::ReadSetting("TempIniFile"), "");
    EXPECT_EQ(env::ReadSetting("OilChange"), "0");
    EXPECT_EQ(env::ReadSetting("ScheduleUpdate"), "0");
  }

  ProcessStateGuard guard_;
  ScratchFolder temp_;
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

// With every work folder name taken, a start has nowhere to work: it says
// so and ends, and nothing lands beside the program (every path of a run is
// the work folder's).
TEST_F(Startup, WithoutAWorkFolderTheStartIsReportedAndWritesNothingBesideTheProgram) {
  ScratchFolder app;
  const std::string exe = app.Path("Cadrelle\\Cadrelle.exe");
  ASSERT_TRUE(testing_support::CopyInto(Client(), exe));
  ASSERT_TRUE(testing_support::CopyInto(
      testing_support::DistFolder() + "\\Cadrelle\\ENGLISH\\gelvane.dll",
      app.Path("Cadrelle\\ENGLISH\\gelvane.dll")));
  ::CreateDirectoryA(TempPath("DUVERUR").c_str(), nullptr);
  for (int n = 1; n <= 100; ++n)
    ASSERT_TRUE(::CreateDirectoryA(TempPath("DUVERUR\\qvx" + std::to_string(n)).c_str(), nullptr));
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
  // The program's folder holds what it held.
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry{};
  win32::FindHandle find(::FindFirstFileA(app.Path("Cadrelle\\*").c_str(), &entry));
  if (find) {
    do {
      if (std::string(entry.cFileName) != "." && std::string(entry.cFileName) != "..")
        names.push_back(entry.cFileName);
    } while (::FindNextFileA(find.get(), &entry));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Cadrelle.exe", "ENGLISH"}));
  ExpectPluginValuesReset();
}

TEST_F(Startup, AFileNamedLikeTheFirstWorkFolderTakesItsNumber) {
  ::CreateDirectoryA(TempPath("DUVERUR").c_str(), nullptr);
  ASSERT_TRUE(testing_support::WriteFileBytes(TempPath("DUVERUR\\qvx1"), "not a folder"));
  ASSERT_EQ(Run(""), 0u);
  // The file is not taken for a folder, nor removed by the clean-up.
  EXPECT_FALSE(win32::IsFolder(TempPath("DUVERUR\\qvx1")));
  EXPECT_EQ(ReadFileBytes(TempPath("DUVERUR\\qvx1")), "not a folder");
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR\\qvx2")));
}

// The copy that runs may be in another session: the mutex is the machine's.
TEST_F(Startup, ASecondStartEndsAtOnceButStillResetsThePluginValues) {
  ASSERT_EQ(win32::InstanceMutexName("CadrelleProcess"), "Global\\CadrelleProcess");
  win32::KernelHandle first(::CreateMutexA(nullptr, FALSE, "Global\\CadrelleProcess"));
  ASSERT_TRUE(first);
  ASSERT_EQ(Run("/W"), 0u);
  // It ended before its logs and work folder: nothing of them exists.
  EXPECT_FALSE(win32::PathExists(TempPath("quorvex.log")));
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR")));
  ExpectPluginValuesReset();
}

// A client of another account holds a mutex this account may not open.
TEST_F(Startup, AMutexOfAnotherAccountAlsoEndsASecondStart) {
  win32::KernelHandle other = testing_support::MutexOfAnotherAccount("Global\\CadrelleProcess");
  ASSERT_TRUE(other);
  // This is what the client meets: no handle, access denied.
  ASSERT_EQ(::CreateMutexA(nullptr, FALSE, "Global\\CadrelleProcess"), nullptr);
  ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ASSERT_EQ(Run("/W"), 0u);
  EXPECT_FALSE(win32::PathExists(TempPath("quorvex.log")));
  EXPECT_FALSE(win32::PathExists(TempPath("DUVERUR")));
  ExpectPluginValuesReset();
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
