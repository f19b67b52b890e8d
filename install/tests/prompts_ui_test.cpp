// The prompts of the installation steps shown for real with the English
// resource library and answered through their controls.
#include <windows.h>

#include <gtest/gtest.h>

#include "install/copy_to_install.h"
#include "install/expand_components.h"
#include "install/launches.h"
#include "install/retry_prompt.h"
#include "install/tests/build_files.h"
#include "install/tests/expansion_fixture.h"
#include "resources/ids.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/resources.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;
using testing_support::ReadFileBytes;

class InstallPrompts : public install_tests::ExpansionFixture {
 protected:
  static void SetUpTestSuite() {
    library_ = ::LoadLibraryA((testing_support::DistFolder() + "\\Cadrelle\\ENGLISH\\gelvane.dll").c_str());
  }
  static void TearDownTestSuite() { ::FreeLibrary(library_); }
  void SetUp() override {
    ASSERT_TRUE(library_) << "the English resource library is missing";
    win32::SetResourceModule(library_);
  }
  void TearDown() override { win32::SetResourceModule(nullptr); }
  static HMODULE library_;
};
HMODULE InstallPrompts::library_ = nullptr;

TEST_F(InstallPrompts, RetryThenCancelOnTheThirdOfFiveFiles) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  for (const char* name : {"ONE.TX_", "TWO.TX_", "FOUR.TX_", "FIVE.TX_"})
    WriteCompressed(std::string("INSTALL_\\") + name, name, 'T');
  Driver driver;
  std::string text, title;
  INT_PTR result = driver.Run(
      [&] {
        return static_cast<INT_PTR>(install::ExpandComponentFiles(
            run_, {"INSTALL_\\ONE.TX_", "INSTALL_\\TWO.TX_", "INSTALL_\\THREE.TX_",
                   "INSTALL_\\FOUR.TX_", "INSTALL_\\FIVE.TX_"},
            install::DiskFullRetryPrompt(), report_));
      },
      [&](Driver& d) {
        HWND first = d.WaitForDialog(IDC_PROMPT_TEXT);
        ASSERT_TRUE(first);
        text = Driver::Text(first, IDC_PROMPT_TEXT);
        title = Driver::Title(first);
        Driver::Click(first, IDOK);  // retry: it fails again
        ASSERT_TRUE(Driver::WaitClosed(first));
        HWND second = d.WaitForDialog(IDC_PROMPT_TEXT, first);
        ASSERT_TRUE(second);
        Driver::Click(second, IDCANCEL);
        EXPECT_TRUE(Driver::WaitClosed(second));
      });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text, win32::LoadResString(IDS_DISK_FULL_TEXT));
  EXPECT_EQ(title, win32::LoadResString(IDS_DISK_FULL_TITLE));
  EXPECT_EQ(CopyLog(), "INSTALL\\ONE.TXT\r\nINSTALL\\TWO.TXT\r\n");
  EXPECT_FALSE(win32::PathExists(work_ + "INSTALL\\FOUR.TXT"));
}

// Placement into files that cannot be replaced (read-only here; a full disk
// fails the same way, file after file): one message names them all, and the
// event log has a line for each.
TEST_F(InstallPrompts, PlacementTellsEveryFileItCouldNotCopyInOneMessage) {
  const std::string installDir = scratch_.Path("Printer Client");
  ::CreateDirectoryA(installDir.c_str(), nullptr);
  ::CreateDirectoryA((installDir + "\\INSTALL").c_str(), nullptr);
  const std::vector<std::string> names = {"ONE.DLL", "TWO.DLL", "THREE.DLL"};
  std::string copyLog;
  for (const std::string& name : names) {
    const std::string line = "INSTALL\\" + name;
    testing_support::WriteFileBytes(work_ + line, "new " + name);
    const std::string target = installDir + "\\" + line;
    testing_support::WriteFileBytes(target, "old");
    ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    copyLog += line + "\r\n";
  }
  testing_support::WriteFileBytes(run_.CopyLogFile(), copyLog);
  report_.SetQuiet(false);

  Driver driver;
  std::vector<std::string> texts;
  INT_PTR result = driver.Run(
      [&] { return static_cast<INT_PTR>(install::CopyListedFiles(run_, installDir, report_)); },
      [&](Driver& d) {
        // Every box that comes within a while is counted and closed.
        for (HWND box = d.WaitForMessageBox(); box; box = d.WaitForMessageBox(box, 2000)) {
          texts.push_back(Driver::Text(box, 0xFFFF));
          Driver::Key(box, VK_RETURN);
          Driver::WaitClosed(box);
        }
      });
  for (const std::string& name : names)
    ::SetFileAttributesA((installDir + "\\INSTALL\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(texts.size(), 1u);
  const std::string log = EventLog();
  for (const std::string& name : names) {
    const std::string target = installDir + "\\INSTALL\\" + name;
    EXPECT_NE(texts[0].find(target), std::string::npos) << texts[0];
    EXPECT_NE(log.find("CopyFile[" + target + "] : "), std::string::npos) << log;
    EXPECT_EQ(ReadFileBytes(target), "old");
  }
}

TEST_F(InstallPrompts, APromptThatCannotShowGivesUpInsteadOfRetryingForever) {
  win32::SetResourceModule(nullptr);  // the test program has no template 141
  EXPECT_FALSE(install::DiskFullRetryPrompt()());
}

TEST_F(InstallPrompts, TheFailureChoiceDrivesTheOffer) {
  std::string installFolder = run_.InstallFolder();
  ::CreateDirectoryA(installFolder.c_str(), nullptr);
  ::CreateDirectoryA((installFolder + "install").c_str(), nullptr);
  ASSERT_TRUE(::CopyFileA(install_tests::BuildFile("outside\\setup.exe").c_str(),
                          (installFolder + "install\\setup.exe").c_str(), FALSE));
  std::string setupLog = scratch_.Path("setup.log");
  ::SetEnvironmentVariableA("QV_SETUP_LOG", setupLog.c_str());
  struct Case {
    int button;
    int result;
  } cases[] = {{IDC_TRY_AGAIN, 6}, {IDCANCEL, 5}, {IDC_LOCAL_INSTALL, 4}};
  for (const Case& c : cases) {
    Driver driver;
    INT_PTR result = driver.Run(
        [&] { return static_cast<INT_PTR>(install::OfferLocalInstall(run_, true, install::FailureChoiceDialogPrompt(nullptr))); },
        [&](Driver& d) {
          HWND w = d.WaitForDialog(IDC_LOCAL_INSTALL);
          ASSERT_TRUE(w);
          Driver::Click(w, c.button);
          EXPECT_TRUE(Driver::WaitClosed(w));
        });
    EXPECT_EQ(result, c.result) << c.button;
  }
  ::SetEnvironmentVariableA("QV_SETUP_LOG", nullptr);
  std::string log = ReadFileBytes(setupLog);
  EXPECT_NE(log.find("line=" + installFolder + "install\\setup.exe /L:ENGLISH /C:" + installFolder +
                     " /T:" + work_ + " /H\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("line=", log.find("line=") + 1), std::string::npos);  // one launch only
}

}  // namespace
