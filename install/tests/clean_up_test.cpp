// The clean-up at program exit, with the real clean-up program: what is
// deleted, what is refused, and what is never touched.
#include "install/launches.h"

#include <gtest/gtest.h>

#include "install/tests/build_files.h"
#include "install/work_folder_guard.h"
#include "win32/code_page_text.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace {

using install_tests::BuildFile;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

TEST(CleanUpRules, TheCleanUpProgramIsNeverPointedAtADrive) {
  struct Case {
    const char* workFolder;
    const char* argument;
  } cases[] = {
      {"C:\\TEMP\\DUVERUR\\qvx\\", "C:\\TEMP\\DUVERUR\\qvx"},
      {"C:\\DUVERUR\\", "C:\\DUVERUR"},  // directly under a root: still runs
      {"C:\\", ""},                      // a root: never
      {"C:", ""},
      {"", ""},
      {"DUVERUR\\", "DUVERUR"},
  };
  for (const Case& c : cases) EXPECT_EQ(install::CleanUpArgument(c.workFolder), c.argument) << c.workFolder;
}

TEST(CleanUpRules, OnlyTheClientsOwnTemporaryTreeIsDeleted) {
  EXPECT_TRUE(install::IsOwnTemporaryFolder("C:\\TEMP\\DUVERUR\\qvx\\"));
  EXPECT_TRUE(install::IsOwnTemporaryFolder("c:\\temp\\duverur\\"));
  EXPECT_FALSE(install::IsOwnTemporaryFolder("C:\\TEMP\\qvx\\"));
  // The last character is not looked at: it is the trailing backslash.
  EXPECT_FALSE(install::IsOwnTemporaryFolder("C:\\DUVERUR"));
  EXPECT_FALSE(install::IsOwnTemporaryFolder(""));
}

// A work folder with the run's leftovers, and the clean-up program in its
// install folder.
class CleanUp : public ::testing::Test {
 protected:
  void MakeWorkFolder(const std::string& relative) {
    work_ = scratch_.Path(relative) + "\\";
    for (size_t at = 0; (at = work_.find('\\', at + 1)) != std::string::npos;)
      ::CreateDirectoryA(work_.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryA((work_ + "install").c_str(), nullptr);
    ::CreateDirectoryA((work_ + "INSTALL\\SUB").c_str(), nullptr);
    ASSERT_TRUE(::CopyFileA(BuildFile("outside\\deqvxtemp.exe").c_str(),
                            (work_ + "install\\deqvxtemp.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(BuildFile("outside\\setup.exe").c_str(),
                            (work_ + "install\\setup.exe").c_str(), FALSE));
    WriteFileBytes(work_ + "versions.ini", "[Install]\r\n");
    WriteFileBytes(work_ + "INSTALL\\SUB\\DRIVER.DLL", "x");
    WriteFileBytes(work_ + "INSTALL_\\DRIVER.DL_", "x");
    run_.SetWorkFolder(work_);
    run_.SetSetupFolder(work_ + "install\\");
  }

  ScratchFolder scratch_;
  std::string work_;
  env::RunEnvironment run_;
};

TEST_F(CleanUp, AWorkFolderInTheTemporaryTreeGoesWhole) {
  MakeWorkFolder("DUVERUR\\qvx");
  EXPECT_EQ(install::CleanUpWorkFolder(run_), 1);
  EXPECT_FALSE(win32::PathExists(scratch_.Path("DUVERUR\\qvx")));
  EXPECT_TRUE(win32::IsFolder(scratch_.Path("DUVERUR")));
}

TEST_F(CleanUp, AFolderWithoutDuverurIsNeverDeleted) {
  MakeWorkFolder("TEMP\\qvx");
  EXPECT_EQ(install::CleanUpWorkFolder(run_), 1);
  EXPECT_TRUE(win32::PathExists(work_ + "versions.ini"));
  EXPECT_TRUE(win32::PathExists(work_ + "INSTALL\\SUB\\DRIVER.DLL"));
  EXPECT_TRUE(win32::PathExists(work_ + "install\\setup.exe"));
  EXPECT_TRUE(win32::PathExists(work_ + "install\\deqvxtemp.exe"));
}

TEST_F(CleanUp, WithoutTheCleanUpProgramOnlyTheCopiesAndEmptyFoldersGo) {
  MakeWorkFolder("DUVERUR\\qvx");
  run_.SetSetupFolder(scratch_.Path("elsewhere\\"));
  EXPECT_EQ(install::CleanUpWorkFolder(run_), 1);
  EXPECT_FALSE(win32::PathExists(work_ + "install\\setup.exe"));
  EXPECT_FALSE(win32::PathExists(work_ + "install\\deqvxtemp.exe"));
  // "Install" is the same folder as "install"; it still holds the expanded
  // files, so it stays.
  EXPECT_TRUE(win32::PathExists(work_ + "INSTALL\\SUB\\DRIVER.DLL"));
  EXPECT_TRUE(win32::PathExists(work_ + "versions.ini"));
}

TEST_F(CleanUp, ACopyThatCannotBeDeletedDoesNotStopTheRest) {
  MakeWorkFolder("DUVERUR\\qvx");
  run_.SetSetupFolder(scratch_.Path("elsewhere\\"));
  // Held open without delete sharing: the deletion fails.
  win32::FileHandle held(::CreateFileA((work_ + "install\\deqvxtemp.exe").c_str(), GENERIC_READ,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(install::CleanUpWorkFolder(run_), 1);
  EXPECT_TRUE(win32::PathExists(work_ + "install\\deqvxtemp.exe"));
  EXPECT_FALSE(win32::PathExists(work_ + "install\\setup.exe"));
}

TEST(CleanUpRules, TheCleanUpProgramComesOnlyFromTheWorkOrTheInstallationFolder) {
  const std::string work = "C:\\ProgramData\\DUVERUR\\qvx\\";
  const std::string installation = "C:\\Program Files\\Quorvex";
  struct Case {
    std::string setupFolder;
    std::string installationFolder;
    bool allowed;
  } cases[] = {
      {work + "install\\", "", true},
      {"c:\\programdata\\duverur\\QVX\\INSTALL\\", "", true},
      {installation + "\\Install\\", installation, true},
      {installation + "\\install\\", "c:\\program files\\QUORVEX", true},
      {installation + "\\Install\\", "", false},  // no installation folder trusted
      {"\\Install\\", "", false},                // formed from an empty InstallDir
      {"install\\", "", false},                   // formed from an empty install folder
      {"", "", false},
      {work, "", false},
      {work + "install\\sub\\", "", false},
      {"C:\\Install\\", "", false},
      {installation + "\\", installation, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(install::IsCleanUpProgramFolder(c.setupFolder, work, c.installationFolder), c.allowed)
        << c.setupFolder << " / " << c.installationFolder;
  EXPECT_FALSE(install::IsCleanUpProgramFolder("install\\", "", ""));
}

TEST(CleanUpRules, OnlyAnInstallDirThatIsAFullPathIsTrusted) {
  EXPECT_EQ(install::CleanUpInstallationFolder("C:\\Program Files\\Quorvex"),
            "C:\\Program Files\\Quorvex");
  EXPECT_EQ(install::CleanUpInstallationFolder("\\\\server\\share\\Quorvex"),
            "\\\\server\\share\\Quorvex");
  for (const char* installDir : {"", "Quorvex", "\\Quorvex", "C:Quorvex"})
    EXPECT_EQ(install::CleanUpInstallationFolder(installDir), "") << installDir;
}

// A clean-up program in a folder that the run did not choose: the probe in
// its place records any start.
class CleanUpProgramChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = scratch_.Path("DUVERUR") + "\\";
    ::CreateDirectoryA(work_.c_str(), nullptr);
    ::CreateDirectoryA((work_ + "install").c_str(), nullptr);
    run_.SetWorkFolder(work_);
  }
  // The probe as "deqvxtemp.exe" in `folder` (with trailing backslash).
  std::string PlaceProbe(const std::string& folder) {
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string program = folder + "deqvxtemp.exe";
    EXPECT_TRUE(::CopyFileA(BuildFile("install\\" QV_PROCESS_PROBE).c_str(), program.c_str(), FALSE));
    return program + ".log";
  }
  ScratchFolder scratch_;
  std::string work_;
  env::RunEnvironment run_;
};

// An empty InstallDir once made the setup folder "\Install\": the clean-up
// started "<drive>:\Install\deqvxtemp.exe", a folder any user may make.
TEST_F(CleanUpProgramChoice, ASetupFolderFormedFromNothingStartsNothing) {
  const std::string guessed = scratch_.Path("Install") + "\\";
  const std::string log = PlaceProbe(guessed);
  char before[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryA(scratch_.Path().c_str()));
  for (const std::string& setupFolder :
       {guessed.substr(2), std::string("Install\\"), guessed, std::string()}) {
    run_.SetSetupFolder(setupFolder);
    EXPECT_EQ(install::CleanUpWorkFolder(run_, ""), 1);
    EXPECT_FALSE(win32::PathExists(log)) << setupFolder;
    ::CreateDirectoryA(work_.c_str(), nullptr);
  }
  // Not even below an installation folder that is not the one trusted.
  run_.SetSetupFolder(guessed);
  EXPECT_EQ(install::CleanUpWorkFolder(run_, scratch_.Path("Quorvex")), 1);
  ::SetCurrentDirectoryA(before);
  EXPECT_FALSE(win32::PathExists(log));
}

TEST_F(CleanUpProgramChoice, TheWorkFolderAndTheInstallationFolderStartIt) {
  const std::string installation = scratch_.Path("Quorvex");
  ::CreateDirectoryA(installation.c_str(), nullptr);
  const std::string fromInstallation = PlaceProbe(installation + "\\Install\\");
  run_.SetSetupFolder(installation + "\\Install\\");
  EXPECT_EQ(install::CleanUpWorkFolder(run_, installation), 1);
  EXPECT_EQ(ReadFileBytes(fromInstallation).substr(0, 5), "line=");

  ::CreateDirectoryA(work_.c_str(), nullptr);
  const std::string fromWork = PlaceProbe(work_ + "install\\");
  run_.SetSetupFolder(work_ + "install\\");
  EXPECT_EQ(install::CleanUpWorkFolder(run_, ""), 1);
  EXPECT_EQ(ReadFileBytes(fromWork).substr(0, 5), "line=");
}

// XP keeps the common data folder under "Documents and Settings": the
// clean-up program gets the work folder as one word.
TEST_F(CleanUpProgramChoice, AWorkFolderWithBlanksReachesTheProgramAsOneWord) {
  const std::string blanks = scratch_.Path("Documents and Settings");
  ::CreateDirectoryA(blanks.c_str(), nullptr);
  work_ = blanks + "\\DUVERUR\\";
  ::CreateDirectoryA(work_.c_str(), nullptr);
  run_.SetWorkFolder(work_);
  const std::string log = PlaceProbe(work_ + "install\\");
  run_.SetSetupFolder(work_ + "install\\");
  EXPECT_EQ(install::CleanUpWorkFolder(run_, ""), 1);
  std::string line = ReadFileBytes(log);
  ASSERT_EQ(line.substr(0, 5), "line=") << line;
  line = line.substr(5, line.find('\n') - 5);
  const std::string program = work_ + "install\\deqvxtemp.exe ";
  ASSERT_EQ(line.substr(0, program.size()), program);
  const std::string argument = line.substr(program.size());
  EXPECT_EQ(argument.find(' '), std::string::npos) << argument;
  char longForm[MAX_PATH] = {};
  ASSERT_GT(::GetLongPathNameA(argument.c_str(), longForm, MAX_PATH), 0u) << argument;
  EXPECT_EQ(win32::ToUpper(longForm), win32::ToUpper(blanks + "\\DUVERUR"));
}

// The clean-up program by itself.
class CleanUpProgram : public ::testing::Test {
 protected:
  std::optional<DWORD> Run(const std::string& folder) {
    return testing_support::RunProgram("\"" + BuildFile("outside\\deqvxtemp.exe") + "\" " + folder);
  }
  ScratchFolder scratch_;
};

TEST_F(CleanUpProgram, EmptiesTheFolderAndKeepsIt) {
  std::string folder = scratch_.Path("DUVERUR");
  ::CreateDirectoryA(folder.c_str(), nullptr);
  ::CreateDirectoryA((folder + "\\a").c_str(), nullptr);
  ::CreateDirectoryA((folder + "\\a\\b").c_str(), nullptr);
  WriteFileBytes(folder + "\\a\\b\\c.txt", "c");
  WriteFileBytes(folder + "\\top.txt", "t");
  ::SetFileAttributesA((folder + "\\top.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Run(folder), 0u);
  EXPECT_TRUE(win32::IsFolder(folder));
  EXPECT_FALSE(win32::PathExists(folder + "\\a"));
  EXPECT_FALSE(win32::PathExists(folder + "\\top.txt"));
}

TEST_F(CleanUpProgram, RefusesAnythingOutsideItsTreeAndDeletesNothing) {
  std::string plain = scratch_.Path("plain");
  ::CreateDirectoryA(plain.c_str(), nullptr);
  WriteFileBytes(plain + "\\keep.txt", "k");
  std::string duverur = scratch_.Path("DUVERUR");
  ::CreateDirectoryA(duverur.c_str(), nullptr);
  WriteFileBytes(duverur + "\\keep.txt", "k");
  const std::string refused[] = {
      plain,                                  // no DUVERUR
      duverur + "\\..\\plain",                // resolves outside
      duverur + "\\missing",                  // cannot be resolved to a folder
      duverur + "\\keep.txt",                 // not a folder
      "C:\\",                                 // a drive's root
      "C:",                                   // the current folder of a drive
      "",                                     // nothing at all
      "\\\\?\\" + duverur,                    // a device path
  };
  for (const std::string& folder : refused) EXPECT_EQ(Run(folder), 2u) << folder;
  EXPECT_EQ(ReadFileBytes(plain + "\\keep.txt"), "k");
  EXPECT_EQ(ReadFileBytes(duverur + "\\keep.txt"), "k");
}

// The links are Unix symbolic links that the test set-up made in the build
// folder (install-links/): Wine shows them as plain folders.
TEST_F(CleanUpProgram, NeverFollowsALinkOutOfTheFolder) {
  std::string root = BuildFile("install-links");
  ASSERT_EQ(ReadFileBytes(root + "\\outside\\precious.txt"), "p\n");
  ASSERT_TRUE(win32::IsFolder(root + "\\DUVERUR\\link"));
  ASSERT_EQ(ReadFileBytes(root + "\\DUVERUR\\link\\precious.txt"), "p\n");

  // Inside the folder: what the link points to stays. (The link itself
  // cannot be removed through Wine's file layer: exit code 1, some left.)
  EXPECT_EQ(Run(root + "\\DUVERUR"), 1u);
  EXPECT_EQ(ReadFileBytes(root + "\\outside\\precious.txt"), "p\n");
  EXPECT_FALSE(win32::PathExists(root + "\\DUVERUR\\mine.txt"));

  // The folder itself reached through a link: refused.
  EXPECT_EQ(Run(root + "\\DUVERUR-link"), 2u);
  EXPECT_EQ(ReadFileBytes(root + "\\outside\\precious.txt"), "p\n");
}

}  // namespace
