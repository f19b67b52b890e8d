// The disk-full prompt of a real run under Wine, where the client itself
// meets a full disk: copying the installed files into its work folder and
// expanding a component. Each must show, ask again after Retry while the
// disk stays full, and end the run with nothing installed after Cancel. A
// folder holding a link to /dev/full is moved into the work folder while the
// directory map trickles in from nginx's slow port, so the system itself
// reports the full disk. (A download cannot be led to /dev/full this way: the
// file a download opens is cut to length first, which a device refuses, and
// that is a failed transfer. The worker's own disk-full prompt is shown on a
// really full disk by the download workers' tests.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/tests/update_run_fixture.h"
#include "resources/ids.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace update_run_testing {
namespace {

constexpr const char* kDiskFullTitle = "Disk Full";
// The same prompt when the system's cause is not a full disk.
constexpr const char* kExpandFailedTitle = "Cannot Expand File";

class DiskFullRun : public UpdateRunFixture {};

TEST_F(DiskFullRun, ThePromptShowsRetryAsksAgainCancelEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(UseSlowServer());
  // Each prompt is answered Retry once, which meets the full disk again
  // (the link stays: Wine will not delete a device), then Cancel.
  struct Case {
    const char* phase;
    const char* folder;    // of the work folder, brought in holding...
    const char* fullFile;  // ...this file as a link to /dev/full
  } cases[] = {
      // b.dl_ is installed: its copy into the work folder meets the full disk.
      {"installed files into the work folder", "Install_", "b.dl_"},
      // The expanded e.dll meets the full disk; Retry opens it afresh.
      {"expansion", "INSTALL", "E.DLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ClearInstallation();
    const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    next.Put({"Install_", "e.dll", SampleBytes("e.dll", 30000), "1.0.0.2", 132200000000000000ull});
    next.PadDirectoryMap(300);
    ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));

    ClientDriver driver;
    std::string placing;
    bool placed = false;
    driver.WhenShown(kDownloadTitle, {"directories.in_"}, [&](HWND) {
      std::string work = WorkFolderIn(TempFolder());
      placing = "no work folder in " + TempFolder();
      if (work.empty()) return;
      // The folder is not there yet: the client makes it after the map.
      const std::string to = work + "\\" + c.folder;
      const std::string from = FolderWithFullFile(c.folder, c.fullFile);
      placing = "every folder of the fixture holding " + std::string(c.fullFile) + " is used";
      if (from.empty()) return;
      // Moved, never copied: a copy of /dev/full would be endless.
      if (::MoveFileExA(from.c_str(), to.c_str(), 0)) {
        placed = true;
        return;
      }
      placing = "MoveFileEx " + from + " -> " + to + ": " + std::to_string(::GetLastError());
    });
    // A failed transfer instead would be a wrong way: answered, not waited for.
    driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));
    driver.On(kConfirmTitle, ClientDriver::Click(IDOK));
    driver.OnEach(kDiskFullTitle, {ClientDriver::Click(IDOK), ClientDriver::Click(IDCANCEL)});
    RunClient(driver, kStart);
    ASSERT_TRUE(placed) << placing;
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    EXPECT_EQ(driver.Count(kDiskFullTitle), 2) << driver.Transcript();
    EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript();
    for (const SeenWindow& window : driver.Seen()) {
      if (window.title != kDiskFullTitle) continue;
      EXPECT_EQ(window.text, "There is not enough space on the disk. Free some space, then "
                               "click Retry, or click Cancel to stop.");
    }
    ExpectInstallationUnchanged(installed, catalogueBefore_);
    EXPECT_EQ(SetupLog(), "") << "no installer after a cancel";
  }
}

// A component's copy in the work folder that will not open when the
// expansion comes to it (another program holds it without sharing): the
// retry prompt names the system's cause (no full disk), the event log names
// the file, and Cancel ends the run with the installation as it was.
TEST_F(DiskFullRun, AWorkFolderCopyThatWillNotOpenAsksAndCancelEndsTheRunReported) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  // Many small files keep the download on screen long enough to act in it.
  for (int i = 0; i < 150; ++i) {
    std::string name = "p" + std::to_string(i) + ".drv";
    next.Put({"Install_", name, SampleBytes(name, 3000), "1.0.0.2", 0});
  }
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  // Unchanged: its installed copy is in the work folder before the download.
  const PackageFile& a = *installed.Find("a.dll");

  HANDLE held = INVALID_HANDLE_VALUE;
  std::string holding = "the download was not seen";
  ClientDriver driver;
  driver.WhenShown(kDownloadTitle, {"Install_\\p"}, [&](HWND) {
    const std::string copy = WorkFolderIn(TempFolder()) + "\\" + a.Key();
    held = ::CreateFileA(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    holding = held == INVALID_HANDLE_VALUE
                  ? "CreateFile " + copy + ": " + std::to_string(::GetLastError())
                  : "";
  });
  driver.On(kExpandFailedTitle, ClientDriver::Click(IDCANCEL));
  RunClient(driver, kStart);
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  ASSERT_EQ(holding, "");
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kExpandFailedTitle), 1) << driver.Transcript();
  EXPECT_EQ(driver.Count(kDiskFullTitle), 0) << driver.Transcript();
  for (const SeenWindow& window : driver.Seen()) {
    if (window.title != kExpandFailedTitle) continue;
    EXPECT_NE(window.text.find(" #32"), std::string::npos) << window.text;
  }
  const std::string log = testing_support::ReadFileBytes(EventLogPath());
  // The file and the system's cause: a sharing violation, code 32.
  EXPECT_NE(log.find("CreateFile[" + a.Key() + "] : "), std::string::npos) << log;
  EXPECT_NE(log.find(" #32"), std::string::npos) << log;
  ExpectInstallationUnchanged(installed, catalogueBefore_);
  EXPECT_EQ(SetupLog(), "") << "no installer after a cancel";
}

}  // namespace
}  // namespace update_run_testing
