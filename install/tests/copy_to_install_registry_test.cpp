// CopyToInstallDir with the installation folder from the client's key.
#include "install/copy_to_install.h"

#include <gtest/gtest.h>

#include "dialogs/tests/settings_guard.h"
#include "install/tests/expansion_fixture.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class CopyToInstallDirTest : public install_tests::ExpansionFixture {
 protected:
  SettingsGuard saved_{{"InstallDir"}};
};

TEST_F(CopyToInstallDirTest, TakesTheFolderFromInstallDir) {
  std::string installDir = scratch_.Path("Installed Client");
  ::CreateDirectoryA(installDir.c_str(), nullptr);
  SettingsGuard::Text("InstallDir", installDir);
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  WriteFileBytes(work_ + "INSTALL\\NEW.DLL", "new");
  WriteFileBytes(run_.CopyLogFile(), "INSTALL\\NEW.DLL\r\n");
  EXPECT_TRUE(install::CopyToInstallDir(run_, report_));
  EXPECT_EQ(ReadFileBytes(installDir + "\\INSTALL\\NEW.DLL"), "new");
}

TEST_F(CopyToInstallDirTest, WithoutInstallDirNothingIsCopied) {
  SettingsGuard::Remove("InstallDir");
  WriteFileBytes(work_ + "TOP.TXT", "top");
  WriteFileBytes(run_.CopyLogFile(), "TOP.TXT\r\n");
  EXPECT_FALSE(install::CopyToInstallDir(run_, report_));
  // Not "\TOP.TXT" at the root of the current drive.
  EXPECT_FALSE(win32::PathExists("\\TOP.TXT"));
}

}  // namespace
