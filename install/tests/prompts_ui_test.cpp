// The prompts of the installation steps shown for real with the English
// resource library and answered through their controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "install/copy_to_install.h"
#include "install/expand_components.h"
#include "install/launches.h"
#include "install/retry_prompt.h"
#include "install/tests/build_files.h"
#include "install/tests/expansion_fixture.h"
#include "resources/ids.h"
#include "testing/file_holder.h"
#include "testing/scratch.h"
#include "testing/window_picture.h"
#include "transfer/error_report.h"
#include "win32/files.h"
#include "win32/message_box.h"
#include "win32/resources.h"
#include "win32/tests/dialog_driver.h"

namespace {

using dialog_testing::Driver;
using testing_support::ReadFileBytes;

// The expansion fixture supplies run_, work_, report_, scratch_ and the copy and event logs. This
// fixture adds the English resource library, loaded once for the whole suite and made the resource
// module for each test.
class InstallPrompts : public install_tests::ExpansionFixture {
 protected:
  static void SetUpTestSuite() {
    // If the load fails, library_ stays null and every test stops in SetUp with a message instead
    // of showing prompts without templates.
    library_ = ::LoadLibraryA((testing_support::DistFolder() + "\\Cadrelle\\ENGLISH\\gelvane.dll").c_str());
  }
  static void TearDownTestSuite() { ::FreeLibrary(library_); }
  void SetUp() override {
    ASSERT_TRUE(library_) << "the English resource library is missing";
    // The prompts take their dialog templates, titles and texts from the resource module, so it
    // must be set before any of them is shown.
    win32::SetResourceModule(library_);
  }
  // Reset after each test so that nothing still refers to the library once TearDownTestSuite has
  // freed it.
  void TearDown() override { win32::SetResourceModule(nullptr); }
  static HMODULE library_;
};
HMODULE InstallPrompts::library_ = nullptr;

// Files are expanded in list order, and THREE.TX_ is missing. Retrying fails again for the same
// reason, and Cancel ends the run. ONE and TWO are in the copy log, while FOUR is never expanded.
TEST_F(InstallPrompts, RetryThenCancelOnTheThirdOfFiveFiles) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  // The 'T' is the character the trailing underscore stands for, so ONE.TX_ expands to ONE.TXT.
  for (const char* name : {"ONE.TX_", "TWO.TX_", "FOUR.TX_", "FIVE.TX_"})
    WriteCompressed(std::string("INSTALL_\\") + name, name, 'T');
  Driver driver;
  std::string text, title;
  // The first function runs the code under test, which shows modal prompts. The second finds and
  // answers those prompts, and Run returns whatever the first function returned.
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
        // Passing the first prompt makes the wait skip that closed window and return only a new
        // one.
        HWND second = d.WaitForDialog(IDC_PROMPT_TEXT, first);
        ASSERT_TRUE(second);
        Driver::Click(second, IDCANCEL);
        EXPECT_TRUE(Driver::WaitClosed(second));
      });
  // Cancel makes the expansion give up and return 0.
  EXPECT_EQ(result, 0);
  // THREE.TX_ is not there: the prompt says so, and no full disk.
  EXPECT_NE(text.find(transfer::ErrorReport::SystemErrorText(ERROR_FILE_NOT_FOUND)), std::string::npos)
      << text;
  EXPECT_EQ(title, win32::LoadResString(IDS_EXPAND_FAILED_TITLE));
  EXPECT_EQ(CopyLog(), "INSTALL\\ONE.TXT\r\nINSTALL\\TWO.TXT\r\n");
  EXPECT_FALSE(win32::PathExists(work_ + "INSTALL\\FOUR.TXT"));
}

// The retry prompt says what the system met, so that a file another program
// holds or one that is missing is not taken for a full disk. Each case is
// answered Cancel through the prompt's own controls. The disk is really
// full: the target is a link to /dev/full made by the install_diskfull
// fixture. Pictures of the prompts are kept in <build>\screenshots.
TEST_F(InstallPrompts, TheRetryPromptNamesTheSystemsCause) {
  const char* build = std::getenv("QV_BUILD");
  ASSERT_TRUE(build);
  // QV_BUILD holds the build folder as the host sees it; WinePath turns it into a path the Windows
  // code can open.
  const std::string buildFolder = testing_support::WinePath(build);
  const std::string fullWork = buildFolder + "\\install-diskfull\\DUVERUR\\";
  ASSERT_TRUE(win32::PathExists(fullWork + "INSTALL\\FULL.TXT")) << "the disk-full fixture did not run";
  const std::string shots = buildFolder + "\\screenshots";
  ::CreateDirectoryA(shots.c_str(), nullptr);
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);

  struct Case {
    const char* name;
    std::string workFolder;
    const char* entry;  // written there compressed unless `missing`
    bool held;          // by another process, without sharing, all along
    bool missing;
    DWORD cause;        // what the system says
    const char* picture;
  } cases[] = {
      {"held by another program", work_, "INSTALL_\\HELD.TX_", true, false,
       ERROR_SHARING_VIOLATION, "retry-prompt-held.png"},
      {"missing source", work_, "INSTALL_\\GONE.TX_", false, true, ERROR_FILE_NOT_FOUND,
       "retry-prompt-missing.png"},
      {"disk full", fullWork, "INSTALL_\\FULL.TX_", false, false, ERROR_DISK_FULL,
       "retry-prompt-disk-full.png"},
  };
  // Loaded once, so every case can either match this text exactly or make sure it is absent.
  const std::string diskFullText = win32::LoadResString(IDS_DISK_FULL_TEXT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = c.workFolder + c.entry;
    if (!c.missing) {
      std::vector<uint8_t> packed = szdd::Compress({'a', 'b', 'c'}, 'T');
      ASSERT_TRUE(testing_support::WriteFileBytes(source, std::string(packed.begin(), packed.end())));
    }
    // Declared outside the if, so the file stays held while the prompt is shown and is released
    // only after the driver returns.
    std::unique_ptr<testing_support::FileHolder> holder;
    if (c.held) {
      holder = std::make_unique<testing_support::FileHolder>(source, 0);
      ASSERT_TRUE(holder->Holding());
    }
    // Each case expands into its own work folder; the disk-full case uses the fixture's folder on
    // the full disk.
    run_.SetWorkFolder(c.workFolder);
    const std::string picture = shots + "\\" + c.picture;
    ::DeleteFileA(picture.c_str());
    bool saved = false;
    std::string text, title;
    Driver driver;
    INT_PTR result = driver.Run(
        [&] {
          return static_cast<INT_PTR>(
              install::ExpandComponentFiles(run_, {c.entry}, install::DiskFullRetryPrompt(), report_));
        },
        [&](Driver& d) {
          HWND prompt = d.WaitForDialog(IDC_PROMPT_TEXT);
          ASSERT_TRUE(prompt);
          text = Driver::Text(prompt, IDC_PROMPT_TEXT);
          title = Driver::Title(prompt);
          ::Sleep(300);  // painted
          // The picture is deleted before each case, so a picture left by an earlier run cannot
          // make this check pass.
          saved = testing_support::SaveWindowPng(prompt, picture);
          Driver::Click(prompt, IDCANCEL);
          EXPECT_TRUE(Driver::WaitClosed(prompt));
        });
    holder.reset();
    EXPECT_EQ(result, 0) << "Cancel gives up";
    EXPECT_TRUE(saved) << picture;
    // For a full disk the prompt shows exactly the resource's disk-full text and title. For any
    // other cause it includes the system's error text, leaves out the disk-full text, and uses the
    // expansion-failed title.
    if (c.cause == ERROR_DISK_FULL) {
      EXPECT_EQ(text, diskFullText);
      EXPECT_EQ(title, win32::LoadResString(IDS_DISK_FULL_TITLE));
    } else {
      const std::string message = win32::SystemMessage(c.cause);
      ASSERT_FALSE(message.empty());
      EXPECT_NE(text.find(transfer::ErrorReport::SystemErrorText(c.cause)), std::string::npos) << text;
      EXPECT_EQ(text.find(diskFullText), std::string::npos) << text;
      EXPECT_EQ(title, win32::LoadResString(IDS_EXPAND_FAILED_TITLE));
    }
    // The event log still names the file.
    EXPECT_NE(EventLog().find(std::string("[") + c.entry + "] : "), std::string::npos) << EventLog();
  }
}

// Placement into files that cannot be replaced (read-only here; a full disk
// fails the same way, file after file): one message names them all, and the
// event log has a line for each.
TEST_F(InstallPrompts, PlacementTellsEveryFileItCouldNotCopyInOneMessage) {
  // Each target already exists and is read-only, so copying onto it fails. With the report no
  // longer quiet, the failures show up as message boxes that the test counts.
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
  // The copy log lists the files to place, each given relative to the work and install folders and
  // ended by CRLF.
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
          // Enter presses the box's default button.
          Driver::Key(box, VK_RETURN);
          Driver::WaitClosed(box);
        }
      });
  // The read-only flag is cleared again so that the files can be deleted afterwards.
  for (const std::string& name : names)
    ::SetFileAttributesA((installDir + "\\INSTALL\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(result, 0);
  // Three failed copies produce one box, not three.
  ASSERT_EQ(texts.size(), 1u);
  const std::string log = EventLog();
  for (const std::string& name : names) {
    const std::string target = installDir + "\\INSTALL\\" + name;
    EXPECT_NE(texts[0].find(target), std::string::npos) << texts[0];
    EXPECT_NE(log.find("CopyFile[" + target + "] : "), std::string::npos) << log;
    // A failed copy leaves the old contents in place.
    EXPECT_EQ(ReadFileBytes(target), "old");
  }
}

// With no resource module the prompt's dialog cannot be created. The prompt then answers false,
// meaning give up, for both a full disk and a sharing violation, so the caller stops instead of
// retrying.
TEST_F(InstallPrompts, APromptThatCannotShowGivesUpInsteadOfRetryingForever) {
  win32::SetResourceModule(nullptr);  // the test program has no template 141
  for (DWORD cause : {ERROR_DISK_FULL, ERROR_SHARING_VIOLATION})
    EXPECT_FALSE(install::DiskFullRetryPrompt()(cause)) << cause;
}

// Each button of the failure-choice dialog maps to a fixed result of OfferLocalInstall: try again
// gives 6, Cancel gives 5 and local install gives 4.
TEST_F(InstallPrompts, TheFailureChoiceDrivesTheOffer) {
  std::string installFolder = run_.InstallFolder();
  ::CreateDirectoryA(installFolder.c_str(), nullptr);
  ::CreateDirectoryA((installFolder + "install").c_str(), nullptr);
  // The test setup.exe appends a "line=" entry with its command line to the file named in
  // QV_SETUP_LOG.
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
  // The launch passes the language, the install folder after /C, the work folder after /T, and /H.
  // Across all three answers setup.exe is started only once.
  EXPECT_NE(log.find("line=" + installFolder + "install\\setup.exe /L:ENGLISH /C:" + installFolder +
                     " /T:" + work_ + " /H\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("line=", log.find("line=") + 1), std::string::npos);  // one launch only
}

}  // namespace
