// The disk-full prompts of a real run under Wine, each where the client
// meets a full disk: copying the installed files into its work folder (the
// client's own thread), writing a download (the worker's thread, while the
// transfer dialog's queue is kept busy) and expanding a component (the
// client's own thread again). A file of the work folder is made a link to
// /dev/full while the directory map trickles in from nginx's slow port, so
// the system itself reports the full disk.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/tests/update_run_fixture.h"
#include "resources/ids.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "win32/files.h"

namespace update_run_testing {
namespace {

using testing_support::ReadFileBytes;

constexpr const char* kDiskFullTitle = "Disk Full";

// Links to /dev/full made by the test fixture, one per use: moving one
// into the work folder uses it up.
std::string FullDiskLink(int n) {
  const char* build = std::getenv("QV_BUILD");
  return testing_support::WinePath(build ? build : ".") + "\\client-diskfull\\full-" +
         std::to_string(n);
}

// The client's work folder of this run: the newest "qvx" folder holding the
// expanded server catalogue.
std::string WorkFolderIn(const std::string& temp) {
  for (int n = 100; n >= 1; --n) {
    std::string folder = temp + "\\DUVERUR\\qvx" + std::to_string(n);
    if (win32::PathExists(folder + "\\versions.ini")) return folder;
  }
  return {};
}

class DiskFullRun : public UpdateRunFixture {};

TEST_F(DiskFullRun, ThePromptShowsAndItsAnswerDecides) {
  ASSERT_NE(testing_support::SlowPort(), 0) << "nginx's slow port is not open";
  SettingsGuard::Text("ServerName", "127.0.0.1:" + std::to_string(testing_support::SlowPort()));
  struct Case {
    const char* phase;
    const char* fullFile;  // made a link to /dev/full, in the work folder
    bool roomMade;         // the link goes before Retry: the run completes
    int prompts;           // prompts shown (the last one answered Cancel unless room was made)
  } cases[] = {
      // b.dl_ is installed: its copy into the work folder meets the full disk.
      {"installed files into the work folder, room made", "Install_\\b.dl_", true, 1},
      {"installed files into the work folder, cancelled", "Install_\\b.dl_", false, 1},
      // e.dl_ is new: nothing is copied over it, its download meets the full
      // disk. The open file stays full, so Retry asks again.
      {"download, retried then cancelled", "Install_\\e.dl_", false, 2},
      // The expanded e.dll meets the full disk; Retry opens it afresh.
      {"expansion, room made", "INSTALL\\E.DLL", true, 1},
      {"expansion, cancelled", "INSTALL\\E.DLL", false, 1},
  };
  int link = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ClearInstallation();
    Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    ASSERT_TRUE(installed.InstallInto(installDir_));
    const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    next.Put({"Install_", "e.dll", SampleBytes("e.dll", 30000), "1.0.0.2", 132200000000000000ull});
    next.PadDirectoryMap(300);
    Publish(next);

    ClientDriver driver;
    std::string fullPath, placing;
    driver.WhenShown(kDownloadTitle, {"directories.in_"}, [&](HWND) {
      std::string work = WorkFolderIn(TempFolder());
      placing = "no work folder in " + TempFolder();
      if (work.empty()) return;
      fullPath = work + "\\" + c.fullFile;
      ::CreateDirectoryA(win32::FolderOf(fullPath).c_str(), nullptr);
      // Never copied: a copy of /dev/full would be endless.
      const std::string from = FullDiskLink(++link);
      if (::MoveFileExA(from.c_str(), fullPath.c_str(), 0)) return;
      placing = "MoveFileEx " + from + " -> " + fullPath + ": " + std::to_string(::GetLastError());
      fullPath.clear();
    });
    std::vector<ClientDriver::Answer> answers(c.prompts - 1, ClientDriver::Click(IDOK));
    if (c.roomMade) {
      answers.push_back([&](HWND prompt) {
        ::DeleteFileA(fullPath.c_str());  // the link, not what it points to
        ClientDriver::Click(IDOK)(prompt);
      });
    } else {
      answers.push_back(ClientDriver::Click(IDCANCEL));
    }
    driver.OnEach(kDiskFullTitle, answers);
    auto requests = RunClient(driver, kStart);
    ASSERT_FALSE(fullPath.empty()) << placing;
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    EXPECT_EQ(driver.Count(kDiskFullTitle), c.prompts) << driver.Transcript();
    for (const SeenWindow& window : driver.Seen()) {
      if (window.title != kDiskFullTitle) continue;
      EXPECT_EQ(window.text, "There is not enough space on the disk. Free some space, then "
                               "click Retry, or click Cancel to stop.");
    }
    if (c.roomMade) {
      ExpectNoErrorShown(driver);
      ExpectInstallationIs(next);
    } else {
      ExpectInstallationUnchanged(installed, catalogueBefore);
      EXPECT_EQ(SetupLog(), "") << "no installer after a cancel";
    }
    ::DeleteFileA(fullPath.c_str());
  }
}

}  // namespace
}  // namespace update_run_testing
