// A junction inside the work folder: the elevated run must not write, copy
// or start anything through it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/tests/update_run_fixture.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace update_run_testing {
namespace {

// Made by client/tests/work_folder_links.sh.
std::string Links(const std::string& relative) {
  return testing_support::WinePath(std::getenv("QV_BUILD")) + "\\client-links\\" + relative;
}

// What lies where the link points: precious.txt alone, as the set-up left it.
bool OnlyThePreciousFile(const std::string& folder) {
  return testing_support::FolderNames(folder) == std::vector<std::string>{"precious.txt"} &&
         testing_support::ReadFileBytes(folder + "\\precious.txt") == "p\n";
}

class WorkFolderLink : public UpdateRunFixture {};

// The link is put in while the connection dialog waits, before the run
// writes anything into its work folder: as another program would.
TEST_F(WorkFolderLink, AJunctionAtInstall_IsRefusedAndNothingGoesThroughIt) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  const Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  const std::string prepared = Links("qvx-1");
  ASSERT_TRUE(OnlyThePreciousFile(Links("outside-1")));
  const std::string work = TempFolder() + "\\DUVERUR\\qvx1";

  ClientDriver driver;
  std::string placing = "the connection dialog never came";
  driver.OnSight(kConnectionTitle, [&](HWND) {
    placing = "qvx1 not empty or missing";
    if (!testing_support::IsEmptyFolder(work) || !::RemoveDirectoryA(work.c_str())) return;
    placing = ::MoveFileExA(prepared.c_str(), work.c_str(), 0)
                  ? ""
                  : "MoveFileEx: " + std::to_string(::GetLastError());
  });
  RunClient(driver, kStart);
  ASSERT_EQ(placing, "");
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  const std::string caption = "Cadrelle error: MakeWorkFolder[" + work + "\\Install_]";
  bool reported = false;
  for (const SeenWindow& seen : driver.Seen()) reported = reported || seen.title == caption;
  EXPECT_TRUE(reported) << caption << "\n" << driver.Transcript();
  EXPECT_TRUE(OnlyThePreciousFile(Links("outside-1")));
  ExpectInstallationUnchanged(installed, catalogueBefore_);
}

}  // namespace
}  // namespace update_run_testing
