// CopyToInstallDir with the installation folder from the client's key.
#include "install/copy_to_install.h"

#include <gtest/gtest.h>

#include "dialogs/tests/settings_guard.h"
#include "install/tests/expansion_fixture.h"
#include "testing/folder_trace.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The fixture supplies the work folder, run and report; saved_ covers the InstallDir setting,
// which these tests write or remove.
class CopyToInstallDirTest : public install_tests::ExpansionFixture {
 protected:
  SettingsGuard saved_{{"InstallDir"}};
};

// The copy log names the file relative to the work folder. CopyToInstallDir takes the target
// folder from InstallDir and places INSTALL\NEW.DLL under it. It creates the one missing level,
// INSTALL, which the folder trace then checks for the installation's access list.
TEST_F(CopyToInstallDirTest, TakesTheFolderFromInstallDir) {
  std::string installDir = scratch_.Path("Installed Client");
  ::CreateDirectoryA(installDir.c_str(), nullptr);
  SettingsGuard::Text("InstallDir", installDir);
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  WriteFileBytes(work_ + "INSTALL\\NEW.DLL", "new");
  WriteFileBytes(run_.CopyLogFile(), "INSTALL\\NEW.DLL\r\n");
  testing_support::FolderCreationTrace trace;
  EXPECT_TRUE(install::CopyToInstallDir(run_, report_));
  EXPECT_EQ(ReadFileBytes(installDir + "\\INSTALL\\NEW.DLL"), "new");
  // A folder made inside the installation gets an installation's list.
  ASSERT_EQ(trace.Created().size(), 1u);
  EXPECT_EQ(trace.Created()[0].level, installDir + "\\INSTALL");
  EXPECT_EQ(trace.Created()[0].dacl, testing_support::InstallationDacl());
}

TEST_F(CopyToInstallDirTest, WithoutInstallDirNothingIsCopied) {
  // With InstallDir removed there is no target folder, so the call returns false. The check below
  // covers the case where an empty prefix would turn TOP.TXT into a root-relative "\TOP.TXT".
  SettingsGuard::Remove("InstallDir");
  WriteFileBytes(work_ + "TOP.TXT", "top");
  WriteFileBytes(run_.CopyLogFile(), "TOP.TXT\r\n");
  EXPECT_FALSE(install::CopyToInstallDir(run_, report_));
  // Not "\TOP.TXT" at the root of the current drive.
  EXPECT_FALSE(win32::PathExists("\\TOP.TXT"));
}

}  // namespace
