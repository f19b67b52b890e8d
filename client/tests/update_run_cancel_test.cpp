// Cancel while the client fetches the server's catalogue and while it
// fetches the directory map: confirmed, the run ends with nothing installed
// and versions.ini as it was; declined, the run goes on to its end. The
// server is nginx's slow port, where those two files trickle, so that each
// step lasts long enough for the question to be asked and answered.
#include <gtest/gtest.h>

#include "client/tests/update_run_fixture.h"
#include "resources/ids.h"

namespace update_run_testing {
namespace {

class CancelledRun : public UpdateRunFixture {};

TEST_F(CancelledRun, InTheCatalogueAndDirectoryMapSteps) {
  ASSERT_NO_FATAL_FAILURE(UseSlowServer());
  struct Case {
    const char* phase;
    const char* shown;  // what the transfer dialog shows when Cancel is clicked
    bool confirmed;
  } cases[] = {
      {"catalogue, confirmed", "versions.ini", true},
      {"catalogue, declined", "versions.ini", false},
      {"directory map, confirmed", "directories.in_", true},
      {"directory map, declined", "directories.in_", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ClearInstallation();
    const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    next.PadDirectoryMap(300);  // about 20 KB: five seconds on the slow port
    ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));

    ClientDriver driver;
    driver.WhenShown(kDownloadTitle, {c.shown}, ClientDriver::Click(IDC_PROGRESS_CANCEL));
    driver.OnSight(kConfirmTitle, ClientDriver::Click(c.confirmed ? IDOK : IDCANCEL));
    auto requests = RunClient(driver, kStart);
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    EXPECT_EQ(driver.Count(kConfirmTitle), 1) << driver.Transcript();
    // The question came while the step was still running: the dialog was
    // acting on the file named, and the question was seen and answered.
    bool acted = false;
    for (const SeenWindow& window : driver.Seen())
      acted = acted || window.text.rfind("acted at: ", 0) == 0;
    EXPECT_TRUE(acted) << driver.Transcript();
    if (c.confirmed) {
      ExpectInstallationUnchanged(installed, catalogueBefore_);
      EXPECT_TRUE(ComponentRequests(requests).empty());
      const bool inCatalogue = std::string(c.shown) == "versions.ini";
      EXPECT_EQ(Requests(requests, "/directories.in_"), inCatalogue ? 0 : 1);
      EXPECT_EQ(SetupLog(), "") << "no installer after a cancel";
      EXPECT_EQ(driver.Count(kMessageTitle), 0) << driver.Transcript();
    } else {
      ExpectNoErrorShown(driver);
      ExpectInstallationIs(next);
      EXPECT_EQ(ComponentRequests(requests).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace update_run_testing
