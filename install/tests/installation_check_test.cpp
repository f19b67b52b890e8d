// Every way the update run acts on the installation folder asks the
// installation folder check first: the copy into it, each installer start
// from it, the clean-up program started from it. The lists are a real
// Windows's, given through the check's source (Wine keeps none).
#include <gtest/gtest.h>

#include "dialogs/tests/settings_guard.h"
#include "install/copy_to_install.h"
#include "install/launch_table.h"
#include "install/launches.h"
#include "install/plugin_call.h"
#include "install/run_process.h"
#include "install/tests/expansion_fixture.h"
#include "testing/folder_security_double.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using testing_support::FakeFolderSecurity;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class InstallationCheckTest : public install_tests::ExpansionFixture {
 protected:
  void SetUp() override {
    installDir_ = scratch_.Path("Quorvex");
    ::CreateDirectoryA(installDir_.c_str(), nullptr);
    ::CreateDirectoryA((installDir_ + "\\Install").c_str(), nullptr);
    SettingsGuard::Text("InstallDir", installDir_);
    run_.SetLogFile(scratch_.Path("quorvex.log"));
    run_.SetInstallFolder(installDir_ + "\\");
  }
  bool Refusal(const std::string& path) const {
    return EventLog().find("InstallFolder[" + path + "] : " + installDir_) != std::string::npos;
  }

  SettingsGuard saved_{{"InstallDir"}};
  std::string installDir_;
  FakeFolderSecurity lists_;
};

TEST_F(InstallationCheckTest, NothingIsCopiedIntoAFolderOthersCanChange) {
  WriteFileBytes(work_ + "TOP.TXT", "top");
  WriteFileBytes(run_.CopyLogFile(), "TOP.TXT\r\n");
  lists_.Set(installDir_, testing_support::kUnsafeSddl);
  EXPECT_FALSE(install::CopyListedFiles(run_, installDir_, report_, lists_));
  EXPECT_FALSE(win32::PathExists(installDir_ + "\\TOP.TXT"));
  EXPECT_TRUE(Refusal(installDir_)) << EventLog();
  EXPECT_NE(EventLog().find("Authenticated Users (S-1-5-11) may write or add files"),
            std::string::npos)
      << EventLog();

  lists_.lists.clear();
  EXPECT_TRUE(install::CopyListedFiles(run_, installDir_, report_, lists_));
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\TOP.TXT"), "top");
}

// Each launch row whose installer lies in the installation: refused, with
// the reason logged, and nothing started. The run's own work folder is not
// the installation's.
TEST_F(InstallationCheckTest, NoInstallerStartsFromAFolderOthersCanChange) {
  WriteFileBytes(installDir_ + "\\Install\\setup.exe", "MZ");
  ::CreateDirectoryA((work_ + "install").c_str(), nullptr);
  lists_.Set(installDir_ + "\\Install", testing_support::kUnsafeSddl);
  install::StartCheck check{&lists_, true};
  struct Case {
    install::SetupLaunchKind kind;
    bool fromInstallation;
  } cases[] = {
      {install::SetupLaunchKind::Startup, true},
      {install::SetupLaunchKind::EndOfRun, true},
      {install::SetupLaunchKind::OfferedLocalInstall, true},
      {install::SetupLaunchKind::LocalInstallAfterFailure, true},
      {install::SetupLaunchKind::FromInstallFolder, true},
      {install::SetupLaunchKind::FinalInstall, true},
      {install::SetupLaunchKind::DownloadedComponents, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    env::RunEnvironment run = run_;
    run.SetSetupFolder(installDir_ + "\\Install\\");
    if (c.kind == install::SetupLaunchKind::FinalInstall)
      install::PlaceFinalInstall(run, false, installDir_);
    lists_.reads.clear();
    install::SetupLaunch launch = install::PrepareSetupLaunch(c.kind, run, true);
    DWORD startError = ERROR_SUCCESS;
    EXPECT_EQ(install::LaunchSetup(launch, &startError, check), install::kProcessNotStarted);
    const std::string program = install::SetupProgramPath(launch);
    EXPECT_EQ(lists_.WasRead(program), c.fromInstallation) << program;
    if (c.fromInstallation) {
      EXPECT_EQ(startError, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << program;
      EXPECT_TRUE(Refusal(program)) << EventLog();
    } else {
      // Started for real (a file that is no program): the system's refusal.
      EXPECT_NE(startError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
  }
}

TEST_F(InstallationCheckTest, TheCleanUpProgramDoesNotStartFromAFolderOthersCanChange) {
  const std::string program = installDir_ + "\\Install\\deqvxtemp.exe";
  WriteFileBytes(program, "MZ");
  lists_.Set(installDir_, testing_support::kUnsafeSddl);
  env::RunEnvironment run = run_;
  run.SetSetupFolder(installDir_ + "\\Install\\");
  install::CleanUpWorkFolder(run, {&lists_, true});
  EXPECT_TRUE(lists_.WasRead(program));
  EXPECT_TRUE(Refusal(program)) << EventLog();
}

// The plug-in runs inside the elevated client: from the installation it is
// loaded only out of a folder that passes the check.
TEST_F(InstallationCheckTest, ThePluginIsNotLoadedFromAFolderOthersCanChange) {
  ::CreateDirectoryA((installDir_ + "\\Install\\ENGLISH").c_str(), nullptr);
  lists_.Set(installDir_ + "\\Install\\ENGLISH", testing_support::kUnsafeSddl);
  env::RunEnvironment run = run_;
  run.SetSetupFolder(installDir_ + "\\Install\\");
  install::PluginCall plugin;
  plugin.SetPluginPath(run);
  EXPECT_FALSE(plugin.CallPlugin(run, {}, nullptr, report_, {&lists_, true}));
  EXPECT_TRUE(lists_.WasRead(plugin.GetPluginPath()));
  EXPECT_TRUE(Refusal(plugin.GetPluginPath())) << EventLog();
  EXPECT_EQ(EventLog().find("LoadLibraryEx"), std::string::npos) << EventLog();
}

}  // namespace
