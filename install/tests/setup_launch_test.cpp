// The installer launches: the switch line of every row of the launch table,
// as the sample setup.exe really received it.
#include "install/setup_launch.h"

#include <gtest/gtest.h>

#include "install/command_line_path.h"
#include "install/launch_table.h"
#include "install/launches.h"
#include "install/run_process.h"
#include "install/tests/build_files.h"
#include "testing/scratch.h"
#include "win32/code_page_text.h"
#include "win32/files.h"

namespace {

using install::SetupLaunchKind;
using install_tests::BuildFile;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

// The lines a setup.exe run logged ("line=..."), in order.
std::vector<std::string> LoggedLines(const std::string& log, const std::string& key = "line=") {
  // Each match yields the text after the key up to the next CRLF, so the result keeps the order
  // the installer wrote its lines in.
  std::vector<std::string> lines;
  std::string text = ReadFileBytes(log);
  size_t at = 0;
  // When the last value has no CRLF after it, end is npos: substr then takes the rest of the file,
  // and at becomes npos, so the next find fails and the loop ends.
  while ((at = text.find(key, at)) != std::string::npos) {
    size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at + key.size(), end - at - key.size()));
    at = end;
  }
  return lines;
}

// An installation folder and a work folder, each with its install\setup.exe,
// and the sample installer's log and exit code set through its variables.
class SetupLaunches : public ::testing::Test {
 protected:
  // Both folders end in a backslash, so the install subfolder and the setup.exe path are formed by
  // plain appending.
  void SetUp() override {
    installFolder_ = scratch_.Path("Program Files\\Quorvex") + "\\";
    workFolder_ = scratch_.Path("DUVERUR\\qvx") + "\\";
    // CreateDirectoryA makes one level only, so each folder is built from its grandparent down;
    // the results are not checked, so a folder that already exists does not stop the test.
    for (const std::string& folder : {installFolder_, workFolder_}) {
      ::CreateDirectoryA(win32::FolderOf(win32::FolderOf(folder)).c_str(), nullptr);
      ::CreateDirectoryA(win32::FolderOf(folder).c_str(), nullptr);
      ::CreateDirectoryA((folder + "install").c_str(), nullptr);
      // FALSE lets the copy overwrite, so both folders hold the freshly built sample installer in
      // every test.
      ASSERT_TRUE(::CopyFileA(BuildFile("outside\\setup.exe").c_str(),
                              (folder + "install\\setup.exe").c_str(), FALSE));
    }
    ::SetEnvironmentVariableA("QV_SETUP_LOG", Log().c_str());
    ::SetEnvironmentVariableA("QV_SETUP_TARGET", scratch_.Path("printer software").c_str());
    ::SetEnvironmentVariableA("QV_SETUP_EXIT", nullptr);
    // The setup folder starts in the installation folder, the same state the table test restores
    // before each row.
    run_.SetLanguage("ENGLISH");
    run_.SetInstallFolder(installFolder_);
    run_.SetWorkFolder(workFolder_);
    run_.SetSetupFolder(installFolder_ + "install\\");
  }
  // Started processes inherit these variables, so clearing them keeps one test's log path and exit
  // code from reaching the next.
  void TearDown() override {
    for (const char* name : {"QV_SETUP_LOG", "QV_SETUP_TARGET", "QV_SETUP_EXIT"})
      ::SetEnvironmentVariableA(name, nullptr);
  }
  std::string Log() const { return scratch_.Path("setup.log"); }
  // "<nothing>" makes a failed comparison show that the installer logged no line at all.
  std::string LastReceived() const {
    auto lines = LoggedLines(Log());
    return lines.empty() ? std::string("<nothing>") : lines.back();
  }

  ScratchFolder scratch_;
  std::string installFolder_, workFolder_;
  env::RunEnvironment run_;
};

TEST_F(SetupLaunches, EveryRowOfTheTableWithAndWithoutIniFile) {
  // fromInstall and fromWork differ only in which folder's setup.exe runs; /C: and /T: carry the
  // installation and work folders in both.
  const std::string fromInstall = installFolder_ + "install\\setup.exe /L:ENGLISH /C:" +
                                  installFolder_ + " /T:" + workFolder_;
  const std::string fromWork = workFolder_ + "install\\setup.exe /L:ENGLISH /C:" +
                               installFolder_ + " /T:" + workFolder_;
  struct Case {
    SetupLaunchKind kind;
    bool unattended;
    std::string expected;  // without the /I: part
  } cases[] = {
      {SetupLaunchKind::Startup, true, fromInstall},
      {SetupLaunchKind::EndOfRun, true, fromInstall + " /H"},
      {SetupLaunchKind::OfferedLocalInstall, true, fromInstall + " /H"},
      {SetupLaunchKind::LocalInstallAfterFailure, false, fromInstall + " /H"},
      {SetupLaunchKind::DownloadedComponents, false, fromWork + " /D /H"},
      {SetupLaunchKind::DownloadedComponents, true, fromWork + " /D /S /H"},
      {SetupLaunchKind::FromInstallFolder, false, fromInstall + " /D /H"},
      {SetupLaunchKind::FromInstallFolder, true, fromInstall + " /D /S /H"},
      {SetupLaunchKind::FinalInstall, false, fromInstall + " /F /H"},
      {SetupLaunchKind::FinalInstall, true, fromInstall + " /F /H"},
  };
  // Every row is checked twice, without and with an INI file; the file adds " /I:" and its path at
  // the very end, e.g. " /F /H /I:C:\A.INI" for the final install.
  for (const std::string& iniFile : {std::string(), std::string("C:\\A.INI")}) {
    for (const Case& c : cases) {
      run_.SetIniFile(iniFile);
      // PrepareSetupLaunch moves run_'s setup folder for some rows, so it is reset each time to
      // keep the rows independent.
      run_.SetSetupFolder(installFolder_ + "install\\");  // what start-up leaves
      std::string expected = c.expected + (iniFile.empty() ? "" : " /I:" + iniFile);
      install::SetupLaunch launch = install::PrepareSetupLaunch(c.kind, run_, c.unattended);
      EXPECT_EQ(install::SetupSwitchLine(launch), expected);
      // With QV_SETUP_EXIT cleared the sample ends with 0, and that exit code is what LaunchSetup
      // returns.
      EXPECT_EQ(install::LaunchSetup(launch), 0u);
      // The kind's number and the unattended flag name the failing row.
      EXPECT_EQ(LastReceived(), expected) << static_cast<int>(c.kind) << " " << c.unattended;
    }
  }
}

TEST_F(SetupLaunches, TheEndOfRunLaunchTakesHFromItsCaller) {
  // Passing false leaves out /H, although the table's EndOfRun row carries it.
  EXPECT_EQ(install::RunEndSetup(run_, false), 0u);
  EXPECT_EQ(LastReceived(), installFolder_ + "install\\setup.exe /L:ENGLISH /C:" + installFolder_ +
                                " /T:" + workFolder_);
  EXPECT_EQ(install::RunStartupSetup(run_), 0u);
  // The start-up launch logs one more line, two in all.
  EXPECT_EQ(LoggedLines(Log()).size(), 2u);
}

TEST_F(SetupLaunches, AnotherProgramGetsTheFolderSwitchesAndTheIniFileOnly) {
  ASSERT_TRUE(::CopyFileA(BuildFile("outside\\setup.exe").c_str(),
                          (installFolder_ + "install\\other.exe").c_str(), FALSE));
  run_.SetIniFile("C:\\A.INI");
  for (const char* program : {"Setup.exe", "other.exe"}) {
    // Built by hand, so that only the program name differs between the two runs.
    install::SetupLaunch launch;
    launch.program = program;
    launch.environment = run_;
    // All four flags set, yet neither program gets more than /L:, /C:, /T: and /I:.
    launch.withDefaults = launch.withF = launch.withH = launch.unattended = true;
    // "Setup.exe" is not "setup.exe": the flags are compared case by case.
    std::string expected = installFolder_ + "install\\" + program + " /L:ENGLISH /C:" +
                           installFolder_ + " /T:" + workFolder_ + " /I:C:\\A.INI";
    EXPECT_EQ(install::SetupSwitchLine(launch), expected);
    EXPECT_EQ(install::LaunchSetup(launch), 0u);
    EXPECT_EQ(LastReceived(), expected);
  }
}

TEST_F(SetupLaunches, UnattendedWithoutDefaultsAddsNothing) {
  install::SetupLaunch launch;
  launch.environment = run_;
  // Unattended alone adds no /S without withDefaults; withH still adds /H.
  launch.unattended = true;
  launch.withH = true;
  EXPECT_EQ(install::SetupSwitchLine(launch), installFolder_ + "install\\setup.exe /L:ENGLISH /C:" +
                                                  installFolder_ + " /T:" + workFolder_ + " /H");
}

TEST_F(SetupLaunches, TheLongestIniFileReachesTheInstallerWhole) {
  std::string iniFile = "C:\\" + std::string(296, 'i') + ".INI";
  // 3 + 296 + 4 = 303 characters, longer than MAX_PATH, and still passed on uncut.
  ASSERT_EQ(iniFile.size(), 303u);
  run_.SetIniFile(iniFile);
  EXPECT_EQ(install::RunStartupSetup(run_), 0u);
  EXPECT_EQ(LastReceived(), installFolder_ + "install\\setup.exe /L:ENGLISH /C:" + installFolder_ +
                                " /T:" + workFolder_ + " /I:" + iniFile);
}

TEST_F(SetupLaunches, TheExitCodeComesBackAndAMissingInstallerGivesMinusOne) {
  ::SetEnvironmentVariableA("QV_SETUP_EXIT", "-1");
  // The sample exits with -1, which comes back as the same value as kProcessNotStarted; the log
  // line shows it did start.
  EXPECT_EQ(install::RunSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, true),
            install::kProcessNotStarted);
  EXPECT_EQ(LoggedLines(Log()).size(), 1u);  // it ran, and said -1
  ::SetEnvironmentVariableA("QV_SETUP_EXIT", "3010");
  // Any other exit code, here 3010, comes back unchanged.
  EXPECT_EQ(install::RunSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, true), 3010u);

  ::DeleteFileA((workFolder_ + "install\\setup.exe").c_str());
  // With the work folder's setup.exe deleted nothing starts, so the log keeps the two lines of the
  // runs above.
  EXPECT_EQ(install::RunSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, true),
            install::kProcessNotStarted);
  EXPECT_EQ(LoggedLines(Log()).size(), 2u);
}

TEST_F(SetupLaunches, TheSetupFolderFollowsTheRowAndStaysSetForThePlugIn) {
  // DownloadedComponents points the setup folder at the work folder's install\.
  install::PrepareSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, false);
  EXPECT_EQ(run_.SetupFolder(), workFolder_ + "install\\");
  // EndOfRun leaves the setup folder where the previous launch put it.
  install::PrepareSetupLaunch(SetupLaunchKind::EndOfRun, run_, false);
  EXPECT_EQ(run_.SetupFolder(), workFolder_ + "install\\");
  // LocalInstallAfterFailure moves it back to the installation folder's install\.
  install::PrepareSetupLaunch(SetupLaunchKind::LocalInstallAfterFailure, run_, false);
  EXPECT_EQ(run_.SetupFolder(), installFolder_ + "install\\");
}

TEST_F(SetupLaunches, TheFinalInstallWaitsOnlyOnLaterWindowsNt) {
  struct Case {
    env::OsKind os;
    bool waits;
  } cases[] = {{env::Win95, false}, {env::WinNT, false}, {env::NtAfter4, true}};
  // Only NtAfter4 makes the final install wait, while the downloaded-components launch waits on
  // every kind.
  for (const Case& c : cases) {
    run_.SetOsKind(c.os);
    EXPECT_EQ(install::PrepareSetupLaunch(SetupLaunchKind::FinalInstall, run_, true).wait, c.waits);
    EXPECT_TRUE(install::PrepareSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, true).wait);
  }
  run_.SetOsKind(env::Win95);
  install::SetupLaunch launch = install::PrepareSetupLaunch(SetupLaunchKind::FinalInstall, run_, true);
  // The launch's own copy is changed, not run_, so the program runs from the work folder.
  launch.environment.SetSetupFolder(workFolder_ + "install\\");
  ::SetEnvironmentVariableA("QV_SETUP_EXIT", "5");
  // Not waited for, the launch returns STILL_ACTIVE, the code Windows reports for a running
  // process, not the 5 the sample will exit with.
  EXPECT_EQ(install::LaunchSetup(launch), STILL_ACTIVE);
  // Polls up to 100 × 50 ms, five seconds, until the detached installer has logged, so it runs
  // before the test ends.
  for (int i = 0; i < 100 && LoggedLines(Log()).empty(); ++i) ::Sleep(50);
  ::Sleep(800);  // the notice shows for a while when not silent
}

TEST_F(SetupLaunches, TheFinalInstallIsPlacedInTheInstallationOrTheWorkFolder) {
  // With false, the given folder becomes the installation folder and its "Install\" the setup
  // folder.
  install::PlaceFinalInstall(run_, false, "C:\\Program Files\\Quorvex");
  EXPECT_EQ(run_.InstallFolder(), "C:\\Program Files\\Quorvex");
  EXPECT_EQ(run_.SetupFolder(), "C:\\Program Files\\Quorvex\\Install\\");
  // With true, the work folder takes both roles and the folder passed does not appear.
  install::PlaceFinalInstall(run_, true, "C:\\Program Files\\Quorvex");
  EXPECT_EQ(run_.InstallFolder(), workFolder_);
  EXPECT_EQ(run_.SetupFolder(), workFolder_ + "Install\\");
}

// Without InstallDir no setup folder is formed: "\Install\" would be the
// current drive's, a folder that any user may make, and its installer
// would run elevated.
TEST_F(SetupLaunches, AnEmptyInstallDirGivesNoSetupFolderAndStartsNothing) {
  // An empty InstallDir leaves the setup folder empty rather than "\Install\".
  install::PlaceFinalInstall(run_, false, "");
  EXPECT_EQ(run_.SetupFolder(), "");
  // An installer in "\Install\" of the current drive and in "install\" of
  // the current folder stays unstarted.
  const std::string guessed = scratch_.Path("Install");
  ::CreateDirectoryA(guessed.c_str(), nullptr);
  ASSERT_TRUE(::CopyFileA(BuildFile("outside\\setup.exe").c_str(),
                          (guessed + "\\setup.exe").c_str(), FALSE));
  char before[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, before);
  // With the scratch folder current, both a relative "install\" and a driveless "\...\Install\"
  // would reach the copied installer.
  ASSERT_TRUE(::SetCurrentDirectoryA(scratch_.Path().c_str()));
  DWORD why = ERROR_SUCCESS;
  // The final install with no setup folder starts nothing and reports ERROR_BAD_PATHNAME through
  // why.
  EXPECT_EQ(install::RunSetupLaunch(SetupLaunchKind::FinalInstall, run_, true, true, &why),
            install::kProcessNotStarted);
  EXPECT_EQ(why, static_cast<DWORD>(ERROR_BAD_PATHNAME));
  // substr(2) drops the drive letter and colon, leaving a path rooted on the current drive.
  run_.SetSetupFolder(guessed.substr(2) + "\\");  // "\...\Install\"
  EXPECT_EQ(install::RunSetupLaunch(SetupLaunchKind::Startup, run_, true),
            install::kProcessNotStarted);
  ::SetCurrentDirectoryA(before);
  // No logged line shows that neither attempt ran the copied installer.
  EXPECT_EQ(LoggedLines(Log()).size(), 0u);
  EXPECT_EQ(install::InstallSubfolder(""), "");
  // A non-empty folder gets "install\" appended; an empty one stays empty instead of becoming a
  // relative path.
  EXPECT_EQ(install::InstallSubfolder("C:\\Q\\"), "C:\\Q\\install\\");
}

// XP keeps the common data folder under "Documents and Settings": /T: gets
// the work folder in one word, its short form, which names the same folder.
TEST_F(SetupLaunches, AWorkFolderWithBlanksReachesTheInstallerAsOneWord) {
  const std::string blanks = scratch_.Path("Documents and Settings");
  ::CreateDirectoryA(blanks.c_str(), nullptr);
  const std::string work = blanks + "\\DUVERUR\\";
  ::CreateDirectoryA(work.c_str(), nullptr);
  ::CreateDirectoryA((work + "install").c_str(), nullptr);
  ASSERT_TRUE(::CopyFileA(BuildFile("outside\\setup.exe").c_str(), (work + "install\\setup.exe").c_str(),
                          FALSE));
  run_.SetWorkFolder(work);
  // Unattended downloaded components, so the line must end " /D /S /H".
  ASSERT_EQ(install::RunSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, true), 0u);
  const std::string line = LastReceived();
  const std::string start = work + "install\\setup.exe /L:ENGLISH /C:" + installFolder_ + " /T:";
  ASSERT_EQ(line.substr(0, start.size()), start) << line;
  const std::string rest = line.substr(start.size());
  // The /T: value is cut at the first blank; the rest being exactly " /D /S /H" proves the folder
  // itself had none.
  const std::string folder = rest.substr(0, rest.find(' '));
  EXPECT_EQ(rest.substr(folder.size()), " /D /S /H");
  EXPECT_EQ(folder.back(), '\\');
  char longForm[MAX_PATH] = {};
  // GetLongPathNameA expands the short form; both sides are upper-cased because the case of the
  // returned names may differ from the one the test wrote.
  ASSERT_GT(::GetLongPathNameA(folder.c_str(), longForm, MAX_PATH), 0u) << folder;
  EXPECT_EQ(win32::ToUpper(longForm), win32::ToUpper(work));
}

TEST(CommandLinePaths, ABlankGivesTheShortFormOrQuotes) {
  struct Case {
    const char* path;
    const char* shortForm;
    const char* written;
  } cases[] = {
      {"C:\\DUVERUR\\qvx\\", "", "C:\\DUVERUR\\qvx\\"},
      {"C:\\Documents and Settings\\DUVERUR\\", "C:\\DOCUME~1\\DUVERUR\\",
       "C:\\DOCUME~1\\DUVERUR\\"},
      // No short form (8.3 names switched off): quoted, the final backslash
      // doubled so that it does not escape the quote.
      {"C:\\Documents and Settings\\DUVERUR\\", "", "\"C:\\Documents and Settings\\DUVERUR\\\\\""},
      {"C:\\Documents and Settings\\DUVERUR", "C:\\Documents and Settings\\DUVERUR",
       "\"C:\\Documents and Settings\\DUVERUR\""},
  };
  // Under the usual command-line parsing a backslash before the closing quote would escape it,
  // hence the doubling in the third row; the fourth ends without a backslash, so nothing is
  // doubled.
  for (const Case& c : cases) EXPECT_EQ(install::CommandLinePath(c.path, c.shortForm), c.written);
}

TEST_F(SetupLaunches, TheOfferMapsEachAnswer) {
  struct Case {
    int answer;
    int result;
    size_t launches;
  } cases[] = {{1, 4, 1}, {2, 6, 0}, {3, 5, 0}, {0, 0, 0}, {7, 0, 0}};
  // Answer 1 launches once and gives 4; 2 and 3 give 6 and 5 without launching; 0 and the unknown
  // 7 give 0.
  for (const Case& c : cases) {
    ::DeleteFileA(Log().c_str());
    // Set to the work folder before each answer, so that the checks below show which answers move
    // it.
    run_.SetSetupFolder(workFolder_);
    EXPECT_EQ(install::OfferLocalInstall(run_, true, [&] { return c.answer; }), c.result);
    EXPECT_EQ(LoggedLines(Log()).size(), c.launches) << c.answer;
  }
  // After the last answer, 7, the setup folder is still the work folder.
  EXPECT_EQ(run_.SetupFolder(), workFolder_);
  install::OfferLocalInstall(run_, true, [] { return 1; });
  EXPECT_EQ(run_.SetupFolder(), installFolder_ + "install\\");
  EXPECT_EQ(LastReceived(), installFolder_ + "install\\setup.exe /L:ENGLISH /C:" + installFolder_ +
                                " /T:" + workFolder_ + " /H");
}

TEST_F(SetupLaunches, TheSampleInstallerInstallsTheExpandedFilesSilently) {
  ::CreateDirectoryA((workFolder_ + "INSTALL\\SUB").c_str(), nullptr);
  // These stand in the work folder's install folder as expanded components, one of them in a
  // subfolder.
  testing_support::WriteFileBytes(workFolder_ + "INSTALL\\DRIVER.DLL", "driver");
  testing_support::WriteFileBytes(workFolder_ + "INSTALL\\SUB\\README", "readme");
  ASSERT_EQ(install::RunSetupLaunch(SetupLaunchKind::DownloadedComponents, run_, true), 0u);
  EXPECT_EQ(ReadFileBytes(scratch_.Path("printer software\\DRIVER.DLL")), "driver");
  EXPECT_EQ(ReadFileBytes(scratch_.Path("printer software\\SUB\\README")), "readme");
  // setup.exe, in the same folder, is not copied to the target.
  EXPECT_FALSE(win32::PathExists(scratch_.Path("printer software\\setup.exe")));
  auto installed = LoggedLines(Log(), "installed=");
  // One installed= line for each copied file, and one cwd= line for the single run.
  EXPECT_EQ(installed.size(), 2u);
  EXPECT_EQ(LoggedLines(Log(), "cwd=").size(), 1u);
}

}  // namespace
