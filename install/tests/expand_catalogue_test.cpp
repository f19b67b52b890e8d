// Expansion of the catalogues with the setup API, and the placement of the
// listed files into the installation folder.
#include "install/expand_catalogue.h"

#include <gtest/gtest.h>

#include "dialogs/tests/settings_guard.h"
#include "install/copy_to_install.h"
#include "install/tests/expansion_fixture.h"
#include "testing/long_path.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/held_files.h"

namespace {

using install_tests::ExpansionFixture;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Catalogue tests call ExpandCatalogueFile through Expand. The constructor clears InstallDir, so
// the library fallback uses the run's install folder unless a test records one.
class ExpandCatalogue : public ExpansionFixture {
 protected:
  // The library fallback looks into the installation: InstallDir's folder
  // when recorded, else the run's install folder.
  ExpandCatalogue() { SettingsGuard::Remove("InstallDir"); }
  SettingsGuard settings_{{"InstallDir"}};
  // The prompt callback counts each call in prompts_ and, through the comma operator, always
  // answers false. Any failure that reaches the prompt therefore ends at the first prompt instead
  // of retrying. An empty SetupLibraryNames leaves the default library names in place.
  bool Expand(const std::string& name, const install::SetupLibraryNames& libraries = {}) {
    return install::ExpandCatalogueFile(run_, name, [this](DWORD) { return ++prompts_, false; }, report_,
                                        libraries);
  }
  int prompts_ = 0;
};

// Both catalogues are compressed with 'i' as the dropped last letter, so "versions.in_" comes back
// as "versions.ini" in the same folder, byte for byte. Neither call prompts or logs anything.
TEST_F(ExpandCatalogue, VersionsAndDirectoriesBesideThemselves) {
  WriteCompressed("versions.in_", "[Install]\r\nInstall\\A.DLL=1;NA;1;0\r\n", 'i');
  WriteCompressed("directories.in_", "[Directories]\r\nINSTALL\r\n", 'i');
  EXPECT_TRUE(Expand("versions.in_"));
  EXPECT_TRUE(Expand("directories.in_"));
  EXPECT_EQ(ReadFileBytes(work_ + "versions.ini"), "[Install]\r\nInstall\\A.DLL=1;NA;1;0\r\n");
  EXPECT_EQ(ReadFileBytes(work_ + "directories.ini"), "[Directories]\r\nINSTALL\r\n");
  EXPECT_EQ(prompts_, 0);
  EXPECT_EQ(EventLog(), "");
}

// No versions.in_ is written. The failure is logged under the decompress entry point's name, and
// the report keeps the system's ERROR_FILE_NOT_FOUND.
TEST_F(ExpandCatalogue, AMissingDownloadIsReportedWithTheCallsResult) {
  EXPECT_FALSE(Expand("versions.in_"));
  EXPECT_NE(EventLog().find("pfnSetupDecompressOrCopyFile"), std::string::npos) << EventLog();
  EXPECT_EQ(report_.ErrorCode(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A setup library name that no folder holds makes the load fail. The log shows the last place
// tried, install\ENGLISH under the run's install folder, and no versions.ini is produced. The
// second half does the same with the configuration manager's name.
TEST_F(ExpandCatalogue, AMissingLibraryEndsWithFalseNotWithAnUnexpandedCatalogue) {
  WriteCompressed("versions.in_", "[Install]\r\n", 'i');
  install::SetupLibraryNames missingSetup;
  missingSetup.setupApi = "qvx-missing-setupapi.dll";
  EXPECT_FALSE(Expand("versions.in_", missingSetup));
  EXPECT_NE(EventLog().find(" LoadLibraryEx[" + run_.InstallFolder() +
                            "install\\ENGLISH\\qvx-missing-setupapi.dll]"),
            std::string::npos)
      << EventLog();
  EXPECT_FALSE(win32::PathExists(work_ + "versions.ini"));

  install::SetupLibraryNames missingManager;
  missingManager.configurationManager = "qvx-missing-cfgmgr32.dll";
  EXPECT_FALSE(Expand("versions.in_", missingManager));
  EXPECT_NE(EventLog().find("qvx-missing-cfgmgr32.dll]"), std::string::npos);
}

// kernel32.dll loads but has no SetupDecompressOrCopyFile export, so the failure is logged at the
// GetProcAddress step rather than at the load.
TEST_F(ExpandCatalogue, AnEntryPointMissingFromTheLibraryIsReported) {
  install::SetupLibraryNames wrongLibrary;
  wrongLibrary.setupApi = "kernel32.dll";
  WriteCompressed("versions.in_", "[Install]\r\n", 'i');
  EXPECT_FALSE(Expand("versions.in_", wrongLibrary));
  EXPECT_NE(EventLog().find(" GetProcAddress[SetupDecompressOrCopyFile]"), std::string::npos);
}

TEST_F(ExpandCatalogue, TheLibraryFromTheClientsLanguageFolderWhenTheSystemHasNone) {
  // A copy of the system's library under another name, in
  // installFolder\install\ENGLISH\: only the second place finds it.
  std::string folder = run_.InstallFolder() + "install\\ENGLISH";
  ::CreateDirectoryA(run_.InstallFolder().c_str(), nullptr);
  ::CreateDirectoryA((run_.InstallFolder() + "install").c_str(), nullptr);
  ::CreateDirectoryA(folder.c_str(), nullptr);
  // GetSystemDirectoryA returns the folder without a trailing backslash, hence the
  // "\\setupapi.dll" added below.
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  // The system's setupapi.dll is copied under a name the system folder lacks, so loading
  // qvxsetup.dll can only succeed from the language folder.
  ASSERT_TRUE(::CopyFileA((std::string(system) + "\\setupapi.dll").c_str(),
                          (folder + "\\qvxsetup.dll").c_str(), FALSE));
  WriteCompressed("versions.in_", "[Install]\r\n", 'i');
  install::SetupLibraryNames local;
  local.setupApi = "qvxsetup.dll";
  EXPECT_TRUE(Expand("versions.in_", local)) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "versions.ini"), "[Install]\r\n");
}

// A copy of the client outside the installation (InstallDir elsewhere) does
// not have its folder searched: a library its user put there would run in
// the elevated client. The installation's own folder is.
TEST_F(ExpandCatalogue, TheLibraryFallbackIsTheInstallationsFolderNotTheRunningCopys) {
  // The installation folder recorded in InstallDir is kept apart from the run's install folder,
  // where the running copy lives.
  const std::string installation = scratch_.Path("installed");
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  // put builds install\ENGLISH under a root and copies the system's setup library there as
  // qvxsetup2.dll. It returns whether the copy succeeded.
  auto put = [&](const std::string& root) {
    ::CreateDirectoryA(root.c_str(), nullptr);
    ::CreateDirectoryA((root + "\\install").c_str(), nullptr);
    ::CreateDirectoryA((root + "\\install\\ENGLISH").c_str(), nullptr);
    return ::CopyFileA((std::string(system) + "\\setupapi.dll").c_str(),
                       (root + "\\install\\ENGLISH\\qvxsetup2.dll").c_str(), FALSE) != FALSE;
  };
  // InstallFolder() ends with a backslash, as the concatenations above show; pop_back drops it so
  // put can append "\\install" without doubling it.
  std::string copy = run_.InstallFolder();
  copy.pop_back();
  // The library is placed only beside the running copy. With InstallDir set elsewhere, expansion
  // must fail, and the log must show the load tried under the installation's folder.
  ASSERT_TRUE(put(copy));
  SettingsGuard::Text("InstallDir", installation);
  WriteCompressed("versions.in_", "[Install]\r\n", 'i');
  install::SetupLibraryNames local;
  local.setupApi = "qvxsetup2.dll";
  EXPECT_FALSE(Expand("versions.in_", local));
  EXPECT_NE(EventLog().find(" LoadLibraryEx[" + installation + "\\install\\ENGLISH\\qvxsetup2.dll]"),
            std::string::npos)
      << EventLog();
  EXPECT_FALSE(win32::PathExists(work_ + "versions.ini"));

  // Once the same library is under the recorded installation, the same call succeeds.
  ASSERT_TRUE(put(installation));
  EXPECT_TRUE(Expand("versions.in_", local)) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "versions.ini"), "[Install]\r\n");
}

// Both names are refused before any file is needed: the first climbs out of the work folder, and
// the second would be its own target.
TEST_F(ExpandCatalogue, ANameThatLeavesTheWorkFolderIsRefused) {
  EXPECT_FALSE(Expand("..\\versions.in_"));
  EXPECT_FALSE(Expand("versions.ini"));  // would expand onto itself
}

// These tests call CopyListedFiles directly with an explicit target folder. SetUp makes that
// folder and the work folder's INSTALL\SUB tree, which the copy log's entries point into.
class CopyToInstall : public ExpansionFixture {
 protected:
  void SetUp() override {
    installDir_ = scratch_.Path("Printer Client");
    ::CreateDirectoryA(installDir_.c_str(), nullptr);
    ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
    ::CreateDirectoryA((work_ + "INSTALL\\SUB").c_str(), nullptr);
  }
  std::string installDir_;
};

// The copy log lists work-relative paths, one per CRLF line. TOP.TXT replaces the installed "old".
// SUB is missing under the installation's INSTALL and is created there, while INSTALL itself is
// made by the test.
TEST_F(CopyToInstall, EveryListedFileWithItsFolderLevel) {
  WriteFileBytes(work_ + "INSTALL\\SUB\\FILE.DLL", "dll");
  WriteFileBytes(work_ + "TOP.TXT", "top");
  WriteFileBytes(installDir_ + "\\TOP.TXT", "old");
  WriteFileBytes(run_.CopyLogFile(), "INSTALL\\SUB\\FILE.DLL\r\nTOP.TXT\r\n");
  ::CreateDirectoryA((installDir_ + "\\INSTALL").c_str(), nullptr);
  EXPECT_TRUE(install::CopyListedFiles(run_, installDir_, report_));
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\INSTALL\\SUB\\FILE.DLL"), "dll");
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\TOP.TXT"), "top");
  EXPECT_EQ(EventLog(), "");
}

// The lines, in order, are a climb out of the folder, a drive-absolute path, a file that is
// absent, a device name and one good entry. The failures make the result false, yet GOOD.DLL is
// still copied. The unlisted INSTALLED.DLL is untouched, and nothing lands at the scratch root.
TEST_F(CopyToInstall, UnsafeLinesAndMissingFilesAreReportedTheRestCopied) {
  WriteFileBytes(work_ + "INSTALL\\GOOD.DLL", "good");
  WriteFileBytes(scratch_.Path("first.last\\EVIL.DLL"), "evil");
  WriteFileBytes(installDir_ + "\\INSTALLED.DLL", "keep");
  WriteFileBytes(run_.CopyLogFile(),
                 "..\\..\\EVIL.DLL\r\nC:\\EVIL.DLL\r\nINSTALL\\GONE.DLL\r\nNUL\r\nINSTALL\\GOOD.DLL\r\n");
  ::CreateDirectoryA((installDir_ + "\\INSTALL").c_str(), nullptr);
  EXPECT_FALSE(install::CopyListedFiles(run_, installDir_, report_));
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\INSTALL\\GOOD.DLL"), "good");
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\INSTALLED.DLL"), "keep");
  EXPECT_FALSE(win32::PathExists(scratch_.Path("EVIL.DLL")));
  std::string log = EventLog();
  EXPECT_NE(log.find("unsafe path skipped: ..\\..\\EVIL.DLL"), std::string::npos) << log;
  // A missing source is reported under CopyFile with the installation-side path, not the
  // work-folder path.
  EXPECT_NE(log.find("CopyFile[" + installDir_ + "\\INSTALL\\GONE.DLL]"), std::string::npos);
}

// The server's catalogue in the work folder never replaces the installed
// one: the run writes versions.ini itself once every file is in place.
TEST_F(CopyToInstall, TheCatalogueLineIsLeftToTheRun) {
  // versions.ini is listed twice, in two letter cases, and both are skipped. The installed
  // catalogue keeps its bytes, the other file is copied, and nothing is logged.
  WriteFileBytes(work_ + "versions.ini", "[Root]\r\nversions.ini=2.0.0.0;0;0;       0\r\n");
  WriteFileBytes(work_ + "TOP.TXT", "top");
  WriteFileBytes(installDir_ + "\\versions.ini", "installed");
  WriteFileBytes(run_.CopyLogFile(), "versions.ini\r\nTOP.TXT\r\nVERSIONS.INI\r\n");
  EXPECT_TRUE(install::CopyListedFiles(run_, installDir_, report_));
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\versions.ini"), "installed");
  EXPECT_EQ(ReadFileBytes(installDir_ + "\\TOP.TXT"), "top");
  EXPECT_EQ(EventLog(), "");
}

// An installed file marked read-only, or hidden, by its installer or by
// hand, is replaced like any other; the copy is left without the marks.
TEST_F(CopyToInstall, AReadOnlyOrHiddenInstalledFileIsReplaced) {
  WriteFileBytes(work_ + "INSTALL\\SUB\\FILE.DLL", "new dll");
  WriteFileBytes(work_ + "TOP.TXT", "new top");
  ::CreateDirectoryA((installDir_ + "\\INSTALL").c_str(), nullptr);
  ::CreateDirectoryA((installDir_ + "\\INSTALL\\SUB").c_str(), nullptr);
  const std::string readOnly = installDir_ + "\\INSTALL\\SUB\\FILE.DLL";
  const std::string hidden = installDir_ + "\\TOP.TXT";
  WriteFileBytes(readOnly, "old dll");
  WriteFileBytes(hidden, "old top");
  // Read-only alone on one target, hidden plus read-only on the other, so both attribute
  // combinations are replaced.
  ASSERT_TRUE(::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  WriteFileBytes(run_.CopyLogFile(), "INSTALL\\SUB\\FILE.DLL\r\nTOP.TXT\r\n");
  EXPECT_TRUE(install::CopyListedFiles(run_, installDir_, report_)) << EventLog();
  EXPECT_EQ(ReadFileBytes(readOnly), "new dll");
  EXPECT_EQ(ReadFileBytes(hidden), "new top");
  // After the copy, neither file carries the read-only or hidden attribute.
  for (const std::string& path : {readOnly, hidden})
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u)
        << path;
  EXPECT_EQ(EventLog(), "");
}

TEST_F(CopyToInstall, WithoutAnInstallationFolderNothingIsCopied) {
  WriteFileBytes(work_ + "TOP.TXT", "top");
  WriteFileBytes(run_.CopyLogFile(), "TOP.TXT\r\n");
  // An empty installation folder fails before copying and is logged under
  // CopyToInstallDir[InstallDir].
  EXPECT_FALSE(install::CopyListedFiles(run_, "", report_));
  EXPECT_NE(EventLog().find("CopyToInstallDir[InstallDir]"), std::string::npos);
}

// Under Wine the setup library opens a compressed file through OpenFile's
// path record (128 characters); the catalogue is expanded at every length
// a work folder can have, with the source's time as the library gives it.
TEST_F(ExpandCatalogue, AtEveryLengthTheFolderLimitAllows) {
  // The lengths sit on either side of the 128-character record, plus a middle value and 259, the
  // longest path. "versions.in_" is 12 characters and the separator 1, so a folder of total-13
  // characters gives exactly total; for example, 127 means a folder of 114 characters.
  const std::string base = scratch_.Path("w");
  for (size_t total : {127u, 128u, 200u, 259u}) {
    SCOPED_TRACE(total);
    std::string folder = testing_support::PathOfLength(base, total - 12 - 1);
    ASSERT_TRUE(win32::CreateFolder(folder, {.failureCounts = true}).ok);
    ASSERT_TRUE(win32::FitsFolderLimit(folder));
    // Each round moves the run's work folder, so WriteCompressed and Expand both act inside the
    // new folder.
    work_ = folder + "\\";
    run_.SetWorkFolder(work_);
    ASSERT_EQ((work_ + "versions.in_").size(), total);
    // The text carries the length, so each round's expanded file differs from the previous one,
    // and a stale versions.ini from an earlier round would fail the comparison.
    const std::string text = "[Install]\r\nInstall\\A.DLL=1;NA;" + std::to_string(total) + ";0\r\n";
    WriteCompressed("versions.in_", text, 'i');
    EXPECT_TRUE(Expand("versions.in_")) << EventLog();
    EXPECT_EQ(ReadFileBytes(work_ + "versions.ini"), text);
    auto source = win32::FindEntry(work_ + "versions.in_");
    auto target = win32::FindEntry(work_ + "versions.ini");
    ASSERT_TRUE(source && target);
    // The expanded catalogue's last-write time must equal the compressed source's.
    EXPECT_EQ(::CompareFileTime(&source->ftLastWriteTime, &target->ftLastWriteTime), 0);
  }
  EXPECT_EQ(prompts_, 0);
  EXPECT_EQ(EventLog(), "");
}

// The directory map comes through the download step: held since its check,
// expanded while held, and let go afterwards.
TEST_F(ExpandCatalogue, AHeldDirectoryMapIsExpandedAndLetGo) {
  WriteCompressed("directories.in_", "[Directories]\r\nINSTALL\r\n", 'i');
  // The catalogue is held before expansion, the way the download step leaves it. Expansion must
  // still read it, and must release the hold once finished.
  ASSERT_TRUE(win32::HeldDownloads().Hold(work_ + "directories.in_"));
  EXPECT_TRUE(Expand("directories.in_")) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "directories.ini"), "[Directories]\r\nINSTALL\r\n");
  EXPECT_FALSE(win32::HeldDownloads().IsHeld(work_ + "directories.in_"));
}

}  // namespace
