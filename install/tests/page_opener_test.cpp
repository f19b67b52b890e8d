// How our elevated programs open a help page: never by the association of
// this process, but through the desktop's shell or Explorer by its full
// path. The probe, put in place of Explorer, records what Explorer receives.
#include "win32/page_opener.h"

#include <gtest/gtest.h>

#include "install/tests/build_files.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using install_tests::BuildFile;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

TEST(HelpPageOpener, ExplorerComesFromTheWindowsFolderWithThePageQuoted) {
  struct Case {
    const char* windowsFolder;
    const char* program;
  } cases[] = {{"C:\\WINDOWS", "C:\\WINDOWS\\explorer.exe"},
               {"C:\\WINDOWS\\", "C:\\WINDOWS\\explorer.exe"},
               {"D:\\WINNT", "D:\\WINNT\\explorer.exe"}};
  const std::string page = "C:\\Program Files\\Quorvex\\Cadrelle\\GERMAN\\Torvane_100.htm";
  for (const Case& c : cases) {
    win32::ExplorerStart start = win32::ExplorerStartFor(c.windowsFolder, page);
    EXPECT_EQ(start.program, c.program);
    EXPECT_EQ(start.commandLine, "explorer.exe \"" + page + "\"");
  }
}

// The fall-back where the desktop's shell cannot be asked: Explorer of the
// Windows folder given, by its path, with the page as its one argument.
TEST(HelpPageOpener, ExplorerByItsPathReceivesThePage) {
  ScratchFolder windows;
  const std::string explorer = windows.Path("explorer.exe");
  ASSERT_TRUE(::CopyFileA(BuildFile("install\\" QV_PROCESS_PROBE).c_str(), explorer.c_str(), FALSE));
  // A program of that name in the current folder is not the one started.
  ScratchFolder current;
  ASSERT_TRUE(::CopyFileA(BuildFile("install\\" QV_PROCESS_PROBE).c_str(),
                          current.Path("explorer.exe").c_str(), FALSE));
  char before[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryA(current.Path().c_str()));
  const std::string page = windows.Path("Help Pages\\Torvane.htm");
  const bool started = win32::OpenWithExplorer(windows.Path(), page);
  ::SetCurrentDirectoryA(before);
  ASSERT_TRUE(started);
  for (int i = 0; i < 100 && !win32::PathExists(explorer + ".log"); ++i) ::Sleep(50);
  ::Sleep(200);
  const std::string received = ReadFileBytes(explorer + ".log");
  EXPECT_EQ(received.substr(0, received.find('\n')), "line=explorer.exe \"" + page + "\"");
  EXPECT_FALSE(win32::PathExists(current.Path("explorer.exe.log")));
  EXPECT_FALSE(win32::OpenWithExplorer("", page));
}

}  // namespace
