// The process runner against a real program under Wine.
#include "install/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "install/program_path.h"
#include "install/tests/build_files.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/held_files.h"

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
  for (const Case& c : cases)
    EXPECT_EQ(RunProcess(probe.Path() + c.switches, true, probe.Path()), c.expected) << c.switches;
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
  EXPECT_EQ(RunProcess(missing + " /L:ENGLISH", true, missing), kProcessNotStarted);
  EXPECT_EQ(RunProcess("", true, ""), kProcessNotStarted);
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

TEST(ProgramPaths, OnlyADrivePathOrANetworkPathIsAbsolute) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {
      {"C:\\Windows\\explorer.exe", true}, {"z:\\x.exe", true},
      {"\\\\server\\share\\x.exe", true}, {"\\\\?\\C:\\x.exe", true},
      {"", false}, {"setup.exe", false}, {"install\\setup.exe", false},
      {"\\Install\\deqvxtemp.exe", false},  // the current drive's root
      {"C:setup.exe", false},                // the drive's current folder
      {"C:", false}, {"1:\\x.exe", false}, {"\\", false}, {".\\setup.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(install::IsAbsoluteProgramPath(c.path), c.absolute) << c.path;
}

// The programs run elevated: a program path that the system would complete
// from the current folder or drive starts nothing, though a program of that
// name waits there.
TEST(RunProcess, AProgramPathThatIsNotAbsoluteStartsNothing) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path("Install"));
  ASSERT_TRUE(probe.Copied());
  char before[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryA(scratch.Path().c_str()));
  const std::string drive = scratch.Path().substr(0, 2);
  const std::string fromRoot = scratch.Path("Install\\probe.exe").substr(2);  // "\...\probe.exe"
  for (const std::string& path :
       {std::string("Install\\probe.exe"), fromRoot, drive + "Install\\probe.exe",
        std::string()}) {
    DWORD why = ERROR_SUCCESS;
    EXPECT_EQ(RunProcess("Install\\probe.exe /X:3", true, path, &why), kProcessNotStarted) << path;
    EXPECT_EQ(why, static_cast<DWORD>(ERROR_BAD_PATHNAME)) << path;
  }
  ::SetCurrentDirectoryA(before);
  EXPECT_EQ(probe.Received(), "");
  // By its full path the same program starts.
  EXPECT_EQ(RunProcess("probe.exe /X:3", true, probe.Path()), 3u);
  EXPECT_EQ(probe.Received().substr(0, 20), "line=probe.exe /X:3\n");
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
  RunProcess(scratch.Path("missing.exe"), true, scratch.Path("missing.exe"));
  DWORD before = 0, after = 0;
  ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &before));
  for (int i = 0; i < 5; ++i) {
    RunProcess(probe.Path() + " /X:1", true, probe.Path());
    RunProcess(scratch.Path("missing.exe"), true, scratch.Path("missing.exe"));
  }
  ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &after));
  EXPECT_EQ(after, before);
}

// An installer that tells every window of changed settings with SendMessage
// waits until each has answered, ours too: the runner, waiting for it on a
// thread that owns a window, must answer meanwhile.
TEST(RunProcess, AnInstallerThatBroadcastsWithSendMessageIsWaitedForWithAnswers) {
  ScratchFolder scratch;
  const std::string program = scratch.Path("broadcast.exe");
  ASSERT_TRUE(::CopyFileA(BuildFile("install\\" QV_SETTINGS_BROADCASTER).c_str(), program.c_str(),
                          FALSE));
  const std::string pidFile = scratch.Path("broadcast.pid");
  std::promise<DWORD> exitCode;
  std::future<DWORD> result = exitCode.get_future();
  std::thread runner([&] {
    // A hidden top-level window, as a dialog between two steps would be.
    std::unique_ptr<HWND__, decltype(&::DestroyWindow)> window(
        ::CreateWindowExA(0, "STATIC", "runner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr, nullptr),
        &::DestroyWindow);
    exitCode.set_value(window ? RunProcess(program + " " + pidFile, true, program) : 0xDEADu);
  });
  const bool returned = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!returned) {
    // Stuck: end the broadcaster so that the runner, and the test, can end.
    const DWORD pid = std::strtoul(ReadFileBytes(pidFile).c_str(), nullptr, 10);
    win32::KernelHandle stuck(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    if (stuck) ::TerminateProcess(stuck.get(), 1);
  }
  runner.join();
  ASSERT_TRUE(returned) << "RunProcess did not return within 20 s";
  EXPECT_EQ(result.get(), 5u);
}

// From its choice to its start, the program cannot be replaced: it is held
// against writing and deletion, which neither the start nor a load minds.
TEST(RunProcess, AHeldProgramStillStartsAndAHeldLibraryStillLoads) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  const std::string library = scratch.Path("held.dll");
  ASSERT_TRUE(::CopyFileA(BuildFile("outside\\Sornet.dll").c_str(), library.c_str(), FALSE));
  for (const std::string& file : {probe.Path(), library}) {
    SCOPED_TRACE(file);
    win32::FileHandle held = win32::HoldForUse(file);
    ASSERT_TRUE(held);
    win32::FileHandle writer(::CreateFileA(file.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::DeleteFileA(file.c_str()));
    EXPECT_FALSE(::MoveFileExA(file.c_str(), (file + ".old").c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  {
    win32::FileHandle held = win32::HoldForUse(probe.Path());
    EXPECT_EQ(RunProcess(probe.Path() + " /X:4", true, probe.Path()), 4u);
    EXPECT_EQ(testing_support::RunProgram(probe.Path() + " /X:6"), 6u);
  }
  {
    win32::FileHandle held = win32::HoldForUse(library);
    win32::Module loaded(::LoadLibraryExA(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    EXPECT_TRUE(loaded) << ::GetLastError();
  }
}

// A program that another one is writing is not started half-written.
TEST(RunProcess, AProgramOpenForWritingElsewhereIsNotStarted) {
  ScratchFolder scratch;
  ProbeInFolder probe(scratch.Path());
  ASSERT_TRUE(probe.Copied());
  win32::FileHandle writer(::CreateFileA(probe.Path().c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  DWORD why = ERROR_SUCCESS;
  EXPECT_EQ(RunProcess(probe.Path() + " /X:2", true, probe.Path(), &why), kProcessNotStarted);
  EXPECT_EQ(why, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(probe.Received(), "");
  writer.reset();
  EXPECT_EQ(RunProcess(probe.Path() + " /X:2", true, probe.Path(), &why), 2u);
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
