// The process runner against a real program under Wine.
#include "install/run_process.h"

#include <gtest/gtest.h>

#include "install/tests/build_files.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using install::kProcessNotStarted;
using install::RunProcess;
using install_tests::BuildFile;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

// A copy of the probe program in a folder of the test's own; the probe logs
// into "<its path>.log".
class ProbeInFolder {
 public:
  explicit ProbeInFolder(const std::string& folder, const std::string& name = "probe.exe")
      : path_(folder + "\\" + name) {
    ::CreateDirectoryA(folder.c_str(), nullptr);
    copied_ = ::CopyFileA(BuildFile("install\\" QV_PROCESS_PROBE).c_str(), path_.c_str(), FALSE);
  }
  ~ProbeInFolder() {
    ::DeleteFileA(path_.c_str());
    ::DeleteFileA(Log().c_str());
  }
  bool Copied() const { return copied_; }
  const std::string& Path() const { return path_; }
  std::string Log() const { return path_ + ".log"; }
  std::string Received() const { return ReadFileBytes(Log()); }

 private:
  std::string path_;
  bool copied_ = false;
};

TEST(RunProcess, WaitsAndGivesTheExitCode) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  struct Case {
    const char* switches;
    DWORD expected;
  } cases[] = {{"", 0u}, {" /X:7", 7u}, {" /X:258", 258u}, {" /X:-2", 0xFFFFFFFEu}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunProcess(probe.Path() + c.switches, true), c.expected) << c.switches;
    EXPECT_EQ(RunProcess(probe.Path() + c.switches, true, probe.Path()), c.expected) << c.switches;
  }
}

TEST(RunProcess, WithoutWaitingGivesTheStillActiveCode) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  EXPECT_EQ(RunProcess(probe.Path() + " /P:3000", false, probe.Path()), STILL_ACTIVE);
  // Let it end before the folder goes.
  for (int i = 0; i < 100 && !win32::PathExists(probe.Log()); ++i) ::Sleep(50);
  ::Sleep(3200);
}

TEST(RunProcess, TheProgramReceivesTheLineByteForByteInTheCallersFolder) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  char current[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, current);
  // No quotes are added and none are taken away; trailing backslashes stay.
  std::string line = probe.Path() + " /L:ENGLISH /C:C:\\SRC\\ /T:C:\\TEMP\\DUVERUR\\qvx\\ \"q\" /I:";
  ASSERT_EQ(RunProcess(line, true, probe.Path()), 0u);
  EXPECT_EQ(probe.Received(), "line=" + line + "\ncwd=" + current + "\n");
}

TEST(RunProcess, AProgramThatCannotStartGivesMinusOne) {
  ScratchFolder scratch;
  std::string missing = scratch.Path("missing.exe");
  EXPECT_EQ(RunProcess(missing + " /L:ENGLISH", true), kProcessNotStarted);
  EXPECT_EQ(RunProcess(missing + " /L:ENGLISH", true, missing), kProcessNotStarted);
  EXPECT_EQ(RunProcess("", true), kProcessNotStarted);
  EXPECT_EQ(static_cast<int>(kProcessNotStarted), -1);

  // Not a program at all.
  std::string text = scratch.Path("setup.exe");
  ASSERT_TRUE(testing_support::WriteFileBytes(text, "this is no program"));
  EXPECT_EQ(RunProcess(text, true, text), kProcessNotStarted);

  // The reason, for the caller to tell the user.
  DWORD why = ERROR_SUCCESS;
  EXPECT_EQ(RunProcess(missing + " /L:ENGLISH", true, missing, &why), kProcessNotStarted);
  EXPECT_EQ(why, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  why = ERROR_SUCCESS;
  EXPECT_EQ(RunProcess(text, true, text, &why), kProcessNotStarted);
  EXPECT_NE(why, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(RunProcess, AStartedProgramLeavesNoStartError) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  DWORD why = ERROR_FILE_NOT_FOUND;
  EXPECT_EQ(RunProcess(probe.Path() + " /L:ENGLISH", true, probe.Path(), &why), 0u);
  EXPECT_EQ(why, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(RunProcess, APathTooLongForThePathBufferStartsNothing) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  std::string longPath = scratch.Path(std::string(MAX_PATH, 'a') + ".exe");
  DWORD why = ERROR_SUCCESS;
  EXPECT_EQ(RunProcess(probe.Path() + " x", true, longPath, &why), kProcessNotStarted);
  EXPECT_EQ(why, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(win32::PathExists(probe.Log()));
}

TEST(RunProcess, NoHandleIsLeftOpen) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  RunProcess(probe.Path(), true, probe.Path());  // first use loads what it loads
  RunProcess(scratch.Path("missing.exe"), true);
  DWORD before = 0, after = 0;
  ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &before));
  for (int i = 0; i < 5; ++i) {
    RunProcess(probe.Path() + " /X:1", true, probe.Path());
    RunProcess(scratch.Path("missing.exe"), true, scratch.Path("missing.exe"));
  }
  ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &after));
  EXPECT_EQ(after, before);
}

// The installer lives under "C:\Program Files\...": the line, unquoted, is
// the one the installer expects. A program at C:\Program.exe must not start.
class ProgramFilesTrap : public ::testing::Test {
 protected:
  ProgramFilesTrap() : trap_("C:", "Program.exe"), installer_(kInstallerFolder, "setup.exe") {}
  ~ProgramFilesTrap() override { ::RemoveDirectoryA(kInstallerFolder); }

  static constexpr const char* kInstallerFolder = "C:\\Program Files\\Quorvex trap test";
  ProbeInFolder trap_;
  ProbeInFolder installer_;
};

TEST_F(ProgramFilesTrap, TheTrapIsRealForALineStartedByItself) {
  ASSERT_TRUE(trap_.Copied());
  ASSERT_TRUE(installer_.Copied());
  // What a run by the line alone would do: the search by blanks finds the trap.
  std::string line = installer_.Path() + " /L:ENGLISH /X:5";
  EXPECT_EQ(testing_support::RunProgram(line), 5u);
  EXPECT_NE(trap_.Received(), "");
  EXPECT_EQ(installer_.Received(), "");
}

TEST_F(ProgramFilesTrap, TheInstallerStartsByItsFullPathAndGetsTheLineUnchanged) {
  ASSERT_TRUE(trap_.Copied());
  ASSERT_TRUE(installer_.Copied());
  std::string line = installer_.Path() +
                     " /L:ENGLISH /C:C:\\Program Files\\Quorvex\\ /T:C:\\TEMP\\DUVERUR\\qvx\\ /D /X:3";
  EXPECT_EQ(RunProcess(line, true, installer_.Path()), 3u);
  EXPECT_EQ(trap_.Received(), "");
  std::string received = installer_.Received();
  EXPECT_EQ(received.substr(0, received.find('\n')), "line=" + line);
}

}  // namespace
