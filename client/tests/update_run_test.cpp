// The update run end to end: the real client under Wine against nginx on
// loopback, serving packages made by the test, its windows answered by
// their control ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "catalogue/catalogue_reader.h"
#include "client/tests/update_run_fixture.h"
#include "env/settings_store.h"
#include "catalogue/version_resource.h"
#include "resources/ids.h"
#include "testing/planted_libraries.h"
#include "testing/process.h"
#include "testing/servers/test_servers.h"
#include "transfer/workers/fetch_catalogue.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace update_run_testing {
namespace {

using testing_support::ReadFileBytes;

class UpdateRun : public UpdateRunFixture {
 protected:
  static std::string UrlOf(const PackageFile& file) {
    std::string path = "/" + file.Key();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  std::optional<std::string> InstalledLine(const PackageFile& file) const {
    return catalogue::GetCatalogueValue(file.directory, file.Key(), Installed("versions.ini"));
  }
  std::optional<std::string> CatalogueLine(const Package& package, const PackageFile& file) {
    return catalogue::GetCatalogueValue(file.directory, file.Key(),
                                        WriteTemp(package.CatalogueText()));
  }

  static int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(UpdateRun, FirstInstallationIntoAnEmptyInstallDirFetchesEverything) {
  Package package = MakePackage("2.0.0.0", "2.0.0.0");
  Publish(package);
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  EXPECT_EQ(driver.Count(kConnectionTitle), 1) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript();
  EXPECT_EQ(Requests(requests, "/versions.in_"), 2);
  EXPECT_EQ(Requests(requests, "/directories.in_"), 1);
  EXPECT_EQ(ComponentRequests(requests).size(), package.Files().size());
  ExpectInstallationIs(package);
  // The components' installer ran from the work folder with the defaults.
  std::string setup = SetupLog();
  EXPECT_NE(setup.find("\\install\\setup.exe /L:ENGLISH /C:"), std::string::npos) << setup;
  EXPECT_NE(setup.find(" /D /S /H"), std::string::npos) << setup;
  // The plug-in was called, and the final install ran from the installation.
  EXPECT_NE(ReadFileBytes(logs_.Path("sornet.log")), "");
  EXPECT_NE(setup.find(installDir_ + "\\Install\\setup.exe"), std::string::npos) << setup;
}

TEST_F(UpdateRun, APartialUpdateFetchesOnlyTheNewerComponents) {
  ASSERT_TRUE(MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll", "d.dll"});
  Publish(next);
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  std::vector<std::string> expected = {UrlOf(*next.Find("b.dll")), UrlOf(*next.Find("d.dll"))};
  EXPECT_EQ(ComponentRequests(requests), expected);
  ExpectInstallationIs(next);
}

// The client runs elevated: a library planted beside it under a system
// library's name is never loaded. Wine is told to prefer such a file, as
// Windows prefers the program's folder for names it does not know (for
// the client alone: PlantedLibraryPreference).
TEST_F(UpdateRun, SystemLibrariesPlantedBesideTheClientAreNotLoaded) {
  ASSERT_TRUE(MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  Publish(next);
  const std::string probe =
      testing_support::WinePath(std::getenv("QV_BUILD")) + "\\client\\probe_gelvane.dll";
  // Also those the client calls into from its start: the Internet library,
  // the expansion and certificate libraries, the common controls.
  for (const char* name : {"setupapi.dll", "cfgmgr32.dll", "netapi32.dll", "rasapi32.dll",
                           "wininet.dll", "lz32.dll", "comctl32.dll", "crypt32.dll"})
    ASSERT_TRUE(::CopyFileA(probe.c_str(), Installed(std::string("Cadrelle\\") + name).c_str(), FALSE));
  const std::string loaded = logs_.Path("planted.log");
  ProcessStateGuard::Set("QV_PROBE_LOG", loaded);
  ClientDriver driver;
  {
    testing_support::PlantedLibraryPreference preferred(
        "Cadrelle.exe", {"setupapi", "cfgmgr32", "netapi32", "rasapi32", "wininet", "lz32",
                         "comctl32", "crypt32"});
    ASSERT_TRUE(preferred.Set());
    RunClient(driver, kStart);
  }
  ProcessStateGuard::Set("QV_PROBE_LOG", std::nullopt);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(ReadFileBytes(loaded), "") << "a planted library was loaded";
  ExpectNoErrorShown(driver);
  ExpectInstallationIs(next);
}

// An installation that lost a compressed copy is repaired by the next
// update: the lost file is fetched with the newer ones, though the server's
// is no newer, and the run completes.
TEST_F(UpdateRun, ALostInstalledCopyIsFetchedWithTheNewerOnes) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  const PackageFile& setup = *installed.Find("setup.exe");
  ASSERT_TRUE(::DeleteFileA(Installed(setup.Key()).c_str()));
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  std::vector<std::string> expected = {UrlOf(*next.Find("b.dll")), UrlOf(*next.Find("setup.exe"))};
  EXPECT_EQ(ComponentRequests(requests), expected);
  // Listed for the copy into the installation like a newer file.
  const std::string copyLog = ReadFileBytes(CopyLog());
  EXPECT_NE(copyLog.find(setup.Key() + "\r\n"), std::string::npos) << copyLog;
  EXPECT_NE(SetupLog().find("\\install\\setup.exe /L:ENGLISH /C:"), std::string::npos)
      << SetupLog();
  // The copy that failed is in the event log, with the system's reason.
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_NE(log.find("CopyFile[" + Installed(setup.Key()) + "] : "), std::string::npos) << log;
  ExpectInstallationIs(next);
}

// A copy list that cannot take the expansion's lines (another program holds
// it without write sharing, from the download on): a file expanded but not
// listed would never be placed, yet the catalogue would call it installed.
// The run ends reported, before the installer, with the catalogue kept.
TEST_F(UpdateRun, ACopyListHeldAgainstWritingDuringExpansionEndsTheRunReported) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  // Enough files that the download stays on screen for the driver's look.
  for (int i = 0; i < 200; ++i) {
    std::string name = "p" + std::to_string(i) + ".drv";
    next.Put({"Install_", name, SampleBytes(name, 3000), "1.0.0.2", 0});
  }
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  win32::FileHandle held;
  ClientDriver driver;
  driver.WhenShown(kDownloadTitle, {"Install_\\p1"}, [&](HWND) {
    held.reset(::CreateFileA(CopyLog().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr));
  });
  RunClient(driver, kStart);
  const bool wasHeld = static_cast<bool>(held);
  held.reset();
  ASSERT_TRUE(wasHeld) << driver.Transcript();
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  int errors = 0;
  for (const SeenWindow& window : driver.Seen())
    if (window.title.rfind("Cadrelle error:", 0) == 0) {
      ++errors;
      EXPECT_NE(window.title.find("webcopy.log"), std::string::npos) << window.title;
    }
  EXPECT_EQ(errors, 1) << driver.Transcript();
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_NE(log.find("webcopy.log["), std::string::npos) << log;
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore_);
  EXPECT_EQ(SetupLog(), "");
}

// An installer that cannot start, or that reports a failed installation,
// ends the run with the reason shown and logged, the catalogue kept.
TEST_F(UpdateRun, AnInstallerThatFailsOrCannotStartIsReported) {
  struct Case {
    const char* name;
    const char* exitCode;   // QV_SETUP_EXIT for the sample installer
    bool notAProgram;       // the server's setup.exe is no program at all
    const char* logged;     // in the event log
  } cases[] = {{"the installer gives -1", "-1", false, "exit code -1"},
               {"no program", nullptr, true, "CreateProcess["}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearInstallation();
    ::DeleteFileA(EventLogPath().c_str());
    const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    if (c.notAProgram)
      next.Put({"Install_", "setup.exe", "This is no program.\r\n", "1.0.0.2",
                132200000000000000ull});
    ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
    ProcessStateGuard::Set("QV_SETUP_EXIT", c.exitCode ? std::optional<std::string>(c.exitCode)
                                                       : std::nullopt);
    ClientDriver driver;
    RunClient(driver, kStart);
    ProcessStateGuard::Set("QV_SETUP_EXIT", std::nullopt);
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    int errors = 0;
    for (const SeenWindow& window : driver.Seen())
      errors += window.title.rfind("Cadrelle error:", 0) == 0;
    EXPECT_EQ(errors, 1) << driver.Transcript();
    const std::string log = ReadFileBytes(EventLogPath());
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore_);
  }
}

TEST_F(UpdateRun, NothingNewerSaysSoAndFetchesNoComponent) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  Publish(installed);
  std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));

  // Started by the launcher for an installation: the message, no installer.
  ClientDriver launcher;
  auto requests = RunClient(launcher, "/L:ENGLISH /D");
  ASSERT_EQ(exitCode_, 0u) << launcher.Transcript();
  ASSERT_EQ(launcher.Count(kMessageTitle), 1) << launcher.Transcript();
  EXPECT_EQ(launcher.Seen().back().text, "Your printer software is up to date.");
  EXPECT_TRUE(ComponentRequests(requests).empty());
  EXPECT_EQ(SetupLog(), "");

  // Started for an update alone: the other message, then the installer.
  ClientDriver user;
  requests = RunClient(user, "/W");
  ASSERT_EQ(exitCode_, 0u) << user.Transcript();
  ASSERT_EQ(user.Count(kMessageTitle), 1) << user.Transcript();
  bool told = false;
  for (const SeenWindow& window : user.Seen())
    told = told || (window.title == kMessageTitle &&
                    window.text == "Your printer software is up to date. The installation "
                                   "program starts next.");
  EXPECT_TRUE(told) << user.Transcript();
  EXPECT_TRUE(ComponentRequests(requests).empty());
  EXPECT_EQ(CountOf(SetupLog(), "line="), 1) << SetupLog();
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
}

TEST_F(UpdateRun, ServerDownOffersTheLocalInstaller) {
  ASSERT_TRUE(MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  SettingsGuard::Text("ServerName", "127.0.0.1:" + std::to_string(testing_support::RefusedPort()));
  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDC_LOCAL_INSTALL));
  RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript();
  std::string setup = SetupLog();
  EXPECT_EQ(CountOf(setup, "line="), 1) << setup;
  EXPECT_NE(setup.find(installDir_ + "\\install\\setup.exe /L:ENGLISH"), std::string::npos)
      << setup;
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
}

// The files still queued when the user stops keep their old lines.
TEST_F(UpdateRun, AStoppedDownloadKeepsTheOldLinesOfWhatWasNotFetched) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "b.dll", "c.dll", "d.dll"});
  Package damaged = next;
  damaged.DamageOnServer("c.dll");
  Publish(damaged);

  ClientDriver driver;
  driver.On(kRefusedTitle, ClientDriver::Click(IDC_LOCAL_INSTALL));  // "Stop" in the download
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  EXPECT_EQ(driver.Count(kRefusedTitle), 1) << driver.Transcript();
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("a.dll"))), 1);
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("b.dll"))), 1);
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("c.dll"))), 4);
  // Fetched ahead while c.dll was tried, perhaps, but never taken: below it
  // still counts as not fetched.
  EXPECT_LE(Requests(requests, UrlOf(*next.Find("d.dll"))), 1);

  // The first two are the server's, the third and fourth still the old ones,
  // and the catalogue says exactly that.
  for (const char* name : {"a.dll", "b.dll"}) {
    const PackageFile& file = *next.Find(name);
    EXPECT_EQ(InstalledLine(file), CatalogueLine(next, file)) << name;
    EXPECT_TRUE(ReadFileBytes(Installed(file.Key())) == next.Compressed(file)) << name;
  }
  for (const char* name : {"c.dll", "d.dll"}) {
    const PackageFile& file = *installed.Find(name);
    EXPECT_EQ(InstalledLine(file), CatalogueLine(installed, file)) << name;
    EXPECT_TRUE(ReadFileBytes(Installed(file.Key())) == installed.Compressed(file)) << name;
  }
  // The local installer ran after the stop.
  EXPECT_NE(SetupLog().find(installDir_ + "\\install\\setup.exe /L:ENGLISH"), std::string::npos)
      << SetupLog();

  // A second run against the repaired server fetches exactly the two.
  Publish(next);
  ClientDriver again;
  requests = RunClient(again, kStart);
  ASSERT_EQ(exitCode_, 0u) << again.Transcript();
  ExpectNoErrorShown(again);
  std::vector<std::string> expected = {UrlOf(*next.Find("c.dll")), UrlOf(*next.Find("d.dll"))};
  EXPECT_EQ(ComponentRequests(requests), expected);
  ExpectInstallationIs(next);
}

TEST_F(UpdateRun, ADamagedComponentCancelledInstallsNothing) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "b.dll"});
  next.DamageOnServer("b.dll");
  Publish(next);
  ClientDriver driver;
  driver.On(kRefusedTitle, ClientDriver::Click(IDCANCEL));
  driver.On(kConfirmTitle, ClientDriver::Click(IDOK));
  RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kConfirmTitle), 1) << driver.Transcript();
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
  const PackageFile& a = *installed.Find("a.dll");
  EXPECT_TRUE(ReadFileBytes(Installed(a.InstalledPath())) == a.bytes);
  EXPECT_TRUE(ReadFileBytes(Installed(a.Key())) == installed.Compressed(a));
  EXPECT_EQ(SetupLog(), "");
}

// A catalogue longer than its limit (the ceiling, or eight times the
// installed copy) is stopped there in each of its four attempts, never
// fetched a second time in one, and ends in the failure choice with the
// reason logged: an endless body cannot fill the disk.
TEST_F(UpdateRun, AnOversizedCatalogueStopsAtItsLimit) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  Publish(next);
  const uint64_t limit = transfer::CatalogueSizeLimit(
      win32::EntrySize(Installed("versions.in_")).value_or(0));
  std::string huge;
  const std::string noise = NoiseText("endless catalogue", 2000);
  while (huge.size() <= limit + (1u << 20)) huge += noise;
  ASSERT_TRUE(testing_support::WriteFileBytes(testing_support::ServedFolder() + "\\versions.in_", huge));
  const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));

  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // stop
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript();
  EXPECT_EQ(Requests(requests, "/versions.in_"), 4);
  EXPECT_EQ(Requests(requests, "/directories.in_"), 0);
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_NE(log.find("versions.in_ : the server's file was refused: the server's catalogue went past "
                     "its limit of " + std::to_string(limit) + " bytes and was stopped there (4 attempts)"),
            std::string::npos)
      << log;
  ExpectInstallationUnchanged(installed, catalogueBefore);
}

TEST_F(UpdateRun, CancelInTheConnectionSettings) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  Publish(installed);

  // Confirmed: no request at all.
  ClientDriver confirmed;
  confirmed.On(kConnectionTitle, ClientDriver::Click(IDCANCEL));
  confirmed.On(kConfirmTitle, ClientDriver::Click(IDOK));
  auto requests = RunClient(confirmed, kStart);
  ASSERT_EQ(exitCode_, 0u) << confirmed.Transcript();
  EXPECT_EQ(confirmed.Count(kConfirmTitle), 1) << confirmed.Transcript();
  EXPECT_TRUE(requests.empty());

  // Not confirmed: the settings come again, and the run goes on.
  ClientDriver declined;
  declined.OnEach(kConnectionTitle, {ClientDriver::Click(IDCANCEL), ClientDriver::Click(IDOK)});
  declined.On(kConfirmTitle, ClientDriver::Click(IDCANCEL));
  requests = RunClient(declined, kStart);
  ASSERT_EQ(exitCode_, 0u) << declined.Transcript();
  EXPECT_EQ(declined.Count(kConnectionTitle), 2) << declined.Transcript();
  EXPECT_EQ(declined.Count(kMessageTitle), 1) << declined.Transcript();
  EXPECT_EQ(Requests(requests, "/versions.in_"), 2);
}

TEST_F(UpdateRun, AnErrorPageInPlaceOfTheCatalogueIsAFailureNotUpToDate) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  // Long enough to pass for a catalogue copy (the noise keeps the
  // compressed page long too).
  std::string page = "<html><body><pre>\r\n" + NoiseText("page", 120) + "</pre></body></html>\r\n";
  enum Served { NotFound, LongPage, CompressedPage };
  for (Served served : {NotFound, LongPage, CompressedPage}) {
    Unpublish();
    std::string catalogue = testing_support::ServedFolder() + "\\versions.in_";
    if (served == LongPage) {
      ASSERT_TRUE(testing_support::WriteFileBytes(catalogue, page));
    } else if (served == CompressedPage) {
      ASSERT_TRUE(testing_support::WriteFileBytes(catalogue, CompressedFile("versions.ini", page)));
    }
    ClientDriver driver;
    driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // stop
    auto requests = RunClient(driver, kStart);
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    // Never "up to date": the failure choice, or the expansion's report of
    // a page it could not take.
    EXPECT_EQ(driver.Count(kMessageTitle), 0) << served << driver.Transcript();
    int errors = 0;
    for (const SeenWindow& window : driver.Seen())
      errors += window.title.rfind("Cadrelle error:", 0) == 0;
    if (served == LongPage)
      EXPECT_EQ(driver.Count(kFailureTitle) + errors, 1) << served << driver.Transcript();
    else
      EXPECT_EQ(driver.Count(kFailureTitle), 1) << served << driver.Transcript();
    EXPECT_EQ(Requests(requests, "/directories.in_"), 0) << served;
    EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
  }
}

// A directory map without the set of component folders names nothing to
// install. Going on would record a catalogue without a single component as
// the installation's, and every later run would call it up to date.
TEST_F(UpdateRun, ADirectoryMapWithoutTheComponentSetIsAFailure) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  next.NameComponentSet("Programs");
  Publish(next);
  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // stop
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript();
  EXPECT_EQ(driver.Count(kMessageTitle), 0) << driver.Transcript();
  EXPECT_EQ(Requests(requests, "/directories.in_"), 1);
  EXPECT_EQ(ComponentRequests(requests), std::vector<std::string>{});
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
}

TEST_F(UpdateRun, ThroughTheProxy) {
  ASSERT_NE(testing_support::ServerPort("proxy"), 0) << "tinyproxy is not running";
  ASSERT_TRUE(MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  Publish(next);
  SettingsGuard::Text("Proxy", "127.0.0.1");
  SettingsGuard::Text("Port", std::to_string(testing_support::ServerPort("proxy")));
  std::string proxyLog = testing_support::ServerStateFolder("proxy") + "\\tinyproxy.log";
  size_t before = ReadFileBytes(proxyLog).size();
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  ExpectInstallationIs(next);
  std::string proxied = ReadFileBytes(proxyLog).substr(before);
  EXPECT_NE(proxied.find("/Install_/a.dl_"), std::string::npos) << proxied;
}

// Cancel in the transfer dialog of the download: confirmed, the run ends
// with nothing installed and the catalogue as it was; declined, the run goes
// on to the end.
TEST_F(UpdateRun, CancelInTheDownload) {
  struct Case {
    const char* phase;
    const char* file;  // the transfer dialog shows it when Cancel is clicked
    bool confirmed;
  } cases[] = {{"download, confirmed", "Install_\\p2", true},
               {"download, declined", "Install_\\p2", false}};
  for (const Case& c : cases) {
    Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    ASSERT_TRUE(installed.InstallInto(installDir_));
    std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    // Long enough that each transfer is still running when the question is
    // answered (a step that ends first closes the question itself): many
    // driver files, fetched before big.dat.
    next.Put({"Install_", "big.dat", SampleBytes("big", 16 << 20), "1.0.0.2", 0});
    for (int i = 0; i < 300; ++i) {
      std::string name = "p" + std::to_string(i) + ".drv";
      next.Put({"Install_", name, SampleBytes(name, 3000), "1.0.0.2", 0});
    }
    Publish(next);
    ::DeleteFileA(logs_.Path("setup.log").c_str());

    ClientDriver driver;
    driver.WhenShown(kDownloadTitle, {c.file}, ClientDriver::Click(IDC_PROGRESS_CANCEL));
    driver.OnSight(kConfirmTitle, ClientDriver::Click(c.confirmed ? IDOK : IDCANCEL));
    RunClient(driver, kStart);
    ASSERT_EQ(exitCode_, 0u) << c.phase << driver.Transcript();
    EXPECT_EQ(driver.Count(kConfirmTitle), 1) << c.phase << driver.Transcript();
    if (c.confirmed) {
      EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore) << c.phase;
      const PackageFile& b = *installed.Find("b.dll");
      EXPECT_TRUE(ReadFileBytes(Installed(b.InstalledPath())) == b.bytes) << c.phase;
      EXPECT_TRUE(ReadFileBytes(Installed(b.Key())) == installed.Compressed(b)) << c.phase;
      EXPECT_FALSE(win32::PathExists(Installed("Install_\\big.dat"))) << c.phase;
      EXPECT_EQ(SetupLog(), "") << c.phase;
    } else {
      ExpectNoErrorShown(driver);
      ExpectInstallationIs(next);
    }
    testing_support::RemoveTree(installDir_ + "\\INSTALL");
    testing_support::RemoveTree(installDir_ + "\\Install_");
  }
}

// Killed at a phase, the installation keeps its old catalogue whole; the
// next run completes and the installation is the published package.
TEST_F(UpdateRun, AKilledRunLosesNothingAndTheNextOneCompletes) {
  struct Case {
    const char* phase;
    // Killed when the transfer dialog shows one of these files. The map may
    // pass too quickly to be seen: the components come after it.
    std::vector<std::string> files;
  } cases[] = {{"after the catalogue", {"directories.in_", "Install_\\"}},
               // The queue runs p299 down to p0, then big.dat: "p1" first
               // matches p199, a hundred files in, with two hundred to come.
               {"mid download", {"Install_\\p1"}}};
  for (const Case& c : cases) {
    Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    ASSERT_TRUE(installed.InstallInto(installDir_));
    std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "c.dll"});
    next.Put({"Install_", "big.dat", SampleBytes("big", 16 << 20), "1.0.0.2", 0});
    // Many small files keep the download step on screen for seconds, however
    // fast the loopback transfer: a single large one can end between two of
    // the driver's looks. They are fetched from p299 down, before big.dat.
    for (int i = 0; i < 300; ++i) {
      std::string name = "p" + std::to_string(i) + ".drv";
      next.Put({"Install_", name, SampleBytes(name, 3000), "1.0.0.2", 0});
    }
    next.PadDirectoryMap(60000);
    Publish(next);

    ClientDriver killer;
    killer.KillWhenShown(kDownloadTitle, c.files);
    RunClient(killer, kStart);
    EXPECT_NE(exitCode_, 0u) << c.phase << killer.Transcript();
    EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore) << c.phase;

    ClientDriver next_run;
    RunClient(next_run, kStart);
    ASSERT_EQ(exitCode_, 0u) << c.phase << next_run.Transcript();
    ExpectNoErrorShown(next_run);
    ExpectInstallationIs(next);
    testing_support::RemoveTree(installDir_ + "\\INSTALL");
    testing_support::RemoveTree(installDir_ + "\\Install_");
  }
}

}  // namespace
}  // namespace update_run_testing

namespace update_run_testing {
namespace {

constexpr const char* kRunKey = "software\\microsoft\\windows\\CurrentVersion\\Run";

// Weekly (Wine's Schedule service spins on longer intervals), in `folder`.
ClientDriver::Answer ScheduleInto(const std::string& folder) {
  return [folder](HWND dialog) {
    ::SendDlgItemMessageA(dialog, IDC_FREQUENCY, CB_SETCURSEL, 0, 0);
    ::SetDlgItemTextA(dialog, IDC_FOLDER, folder.c_str());
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

// The schedule set-up's windows answered: weekly into `target`, the folder
// made, an account given; the update run that follows is cancelled at its
// start.
void AnswerSetUpInto(ClientDriver& setUp, const std::string& target) {
  setUp.On("Automatic Updates", ScheduleInto(target));
  setUp.On("Installation Folder", ClientDriver::Click(IDOK));  // create it
  setUp.On("Account for Automatic Updates", [](HWND dialog) {
    ::SetDlgItemTextA(dialog, IDC_PASSWORD, "secret");
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  setUp.On(kConnectionTitle, ClientDriver::Click(IDCANCEL));
  setUp.On(kConfirmTitle, ClientDriver::Click(IDOK));
}

void ForgetRunEntry() {
  HKEY run = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
    ::RegDeleteValueA(run, "QvxDrevon");
    ::RegCloseKey(run);
  }
}

// The new local catalogue keeps the sections of the client's own folders,
// which the update did not write: a schedule set up afterwards into another
// folder places the client there, and the schedule names it.
TEST_F(UpdateRun, AfterAnUpdateASetUpIntoAnotherFolderPlacesTheClient) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  AddClientFiles(installed, "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  AddClientFiles(next, "1.0.0.1");
  InstallAndPublish(installed, next);
  ClientDriver update;
  RunClient(update, kStart);
  ASSERT_EQ(exitCode_, 0u) << update.Transcript();
  ExpectNoErrorShown(update);
  ExpectInstallationIs(next);
  // Installed from the old catalogue, which the update did not change there.
  const std::string before = WriteTemp(installed.CatalogueText());
  for (const PackageFile& file : next.ClientFiles()) {
    const std::string key = file.directory + "\\" + file.name;
    auto line = catalogue::GetCatalogueValue(file.directory, key, Installed("versions.ini"));
    ASSERT_TRUE(line) << key << "\n" << ReadFileBytes(Installed("versions.ini"));
    EXPECT_EQ(line, catalogue::GetCatalogueValue(file.directory, key, before));
  }

  const std::string target = app_.Path("Elsewhere");
  ClientDriver setUp;
  AnswerSetUpInto(setUp, target);
  RunClient(setUp, "/U /L:ENGLISH");
  EXPECT_EQ(exitCode_, 0u) << setUp.Transcript();
  ExpectNoErrorShown(setUp);
  const std::string program = target + "\\Cadrelle\\Cadrelle.exe";
  EXPECT_EQ(ReadFileBytes(program), next.ClientFiles()[0].bytes);
  EXPECT_EQ(ReadFileBytes(target + "\\Cadrelle\\ENGLISH\\gelvane.dll"),
            next.ClientFiles()[1].bytes);
  // Wine has the Task Scheduler 2.0: the schedule is the task of that name,
  // registered for the folder that now holds the program (Wine keeps no
  // command of a task to read back), and no Run entry is written.
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_TRUE(win32::PathExists(std::string(system) + "\\tasks\\Cadrelle Update"));
  EXPECT_EQ(env::ReadTextValue(kRunKey, "QvxDrevon", HKEY_LOCAL_MACHINE), "");
  EXPECT_EQ(env::ReadSetting("InstallDir"), target);
  ForgetRunEntry();
}

// Release 1 had no scheduled updates: neither its directory map nor its
// catalogue names the client's folders. Release 2 adds them, with a newer
// Cadrelle.exe than the one installed, the same gelvane.dll, and a file the
// installation never got. The update fetches none of them; the schedule set
// up afterwards places the client that is really installed, and the
// installed catalogue describes exactly that: the server's line for the
// copy it lists, the installed program's own line for the older one, and no
// line for the file that is not there.
TEST_F(UpdateRun, AfterAnUpdateFromAReleaseWithoutScheduledUpdatesASetUpPlacesTheClient) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.ClientFiles().empty());
  ASSERT_EQ(installed.DirectoryMapText().find("ScheduleUpdate"), std::string::npos);
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  AddClientFiles(next, "1.0.0.1");
  const std::string program = ReadFileBytes(Client());
  const std::string library = ReadFileBytes(Installed("Cadrelle\\ENGLISH\\gelvane.dll"));
  ASSERT_FALSE(program.empty());
  PackageFile newer = next.ClientFiles()[0];
  ASSERT_EQ(newer.name, "Cadrelle.exe");
  Package release2("1.0.0.5");
  for (const PackageFile& file : next.Files()) release2.Put(file);
  newer.bytes += SampleBytes("a newer client", 4096);
  newer.version = "1.0.0.9";
  newer.fileTime = 132300000000000000ull;
  release2.PutClientFile(newer);
  release2.PutClientFile(next.ClientFiles()[1]);
  release2.PutClientFile({"Cadrelle\\ENGLISH", "notes.txt", "added by release 2", "NA",
                          132300000000000000ull});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, release2));

  ClientDriver update;
  auto requests = RunClient(update, kStart);
  ASSERT_EQ(exitCode_, 0u) << update.Transcript();
  ExpectNoErrorShown(update);
  ExpectInstallationIs(release2);
  for (const std::string& path : requests)
    EXPECT_NE(path.rfind("/Cadrelle/", 0), 0u) << path;
  const std::string published = WriteTemp(release2.CatalogueText());
  const std::string recorded = Installed("versions.ini");
  auto line = [](const std::string& directory, const std::string& key, const std::string& file) {
    return catalogue::GetCatalogueValue(directory, key, file);
  };
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(::GetFileAttributesExA(Client().c_str(), GetFileExInfoStandard, &data));
  const uint64_t written = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
  EXPECT_EQ(line("Cadrelle", "Cadrelle\\Cadrelle.exe", recorded),
            catalogue::FileVersionText(reinterpret_cast<const uint8_t*>(program.data()),
                                       program.size())
                    .value_or("NA") +
                ";" + std::to_string(written) + ";" + std::to_string(program.size()) + ";" +
                CrcText(program))
      << ReadFileBytes(recorded);
  EXPECT_EQ(line("Cadrelle\\ENGLISH", "Cadrelle\\ENGLISH\\gelvane.dll", recorded),
            line("Cadrelle\\ENGLISH", "Cadrelle\\ENGLISH\\gelvane.dll", published));
  EXPECT_FALSE(line("Cadrelle\\ENGLISH", "Cadrelle\\ENGLISH\\notes.txt", recorded));
  EXPECT_EQ(ReadFileBytes(Installed("directories.ini")), release2.DirectoryMapText());

  const std::string target = app_.Path("U");
  ClientDriver setUp;
  AnswerSetUpInto(setUp, target);
  RunClient(setUp, "/U /L:ENGLISH");
  EXPECT_EQ(exitCode_, 0u) << setUp.Transcript();
  ExpectNoErrorShown(setUp);
  EXPECT_EQ(ReadFileBytes(target + "\\Cadrelle\\Cadrelle.exe"), program);
  EXPECT_EQ(ReadFileBytes(target + "\\Cadrelle\\ENGLISH\\gelvane.dll"), library);
  EXPECT_FALSE(win32::PathExists(target + "\\Cadrelle\\ENGLISH\\notes.txt"));
  EXPECT_EQ(env::ReadSetting("InstallDir"), target);
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_EQ(log.find("Cadrelle error"), std::string::npos) << log;
  ForgetRunEntry();
}

// Installed files marked read-only (by their installer, or by hand), and
// the installed catalogue with them, are replaced like any other.
TEST_F(UpdateRun, ReadOnlyInstalledFilesDoNotBlockTheUpdate) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  std::vector<std::string> marked = {Installed("versions.ini")};
  for (const PackageFile& file : installed.Files()) {
    marked.push_back(Installed(file.Key()));
    marked.push_back(Installed(file.InstalledPath()));
  }
  for (const std::string& path : marked)
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  EXPECT_EQ(ComponentRequests(requests), std::vector<std::string>{UrlOf(*next.Find("b.dll"))});
  ExpectInstallationIs(next);
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_EQ(log.find("Cadrelle error"), std::string::npos) << log;
  // Wine (as root) overwrites a read-only file where Windows refuses with
  // ERROR_ACCESS_DENIED: what shows that the marks were taken off first is
  // that the replaced files and the catalogue no longer carry them.
  const PackageFile& b = *next.Find("b.dll");
  for (const std::string& path :
       {Installed("versions.ini"), Installed(b.Key()), Installed(b.InstalledPath())})
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << path;
}

// A file that the new version adds has no installed copy to miss: it is
// fetched as new, and the event log has no error for it.
TEST_F(UpdateRun, AFileTheNewVersionAddsIsFetchedWithoutAnErrorLine) {
  const Package full = MakePackage("1.0.0.0", "1.0.0.1");
  Package installed("1.0.0.0");
  for (const PackageFile& file : full.Files())
    if (file.name != "readme.txt") installed.Put(file);
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  ASSERT_NE(next.Find("readme.txt"), nullptr);
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  std::vector<std::string> expected = {UrlOf(*next.Find("readme.txt")), UrlOf(*next.Find("b.dll"))};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ComponentRequests(requests), expected);
  ExpectInstallationIs(next);
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_EQ(log.find("Cadrelle error"), std::string::npos) << log;
}

// A copy of the client kept outside InstallDir, whose folder holds another
// catalogue: the run measures the installation it updates, never that
// catalogue. It says the server's is no newer, lists b.dll as current, has
// none of the installed copies, and carries a line of its own in the
// client's section: the run updates all the same, fetches only b.dll, lays
// the installed copies without an error, and records the installation's
// own client lines.
TEST_F(UpdateRun, ACopyOfTheClientOutsideInstallDirMeasuresTheInstallation) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  AddClientFiles(installed, "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  AddClientFiles(next, "1.0.0.1");
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));

  const std::string copy = app_.Path("Copy");
  ASSERT_NO_FATAL_FAILURE(PlaceClientIn(copy));
  std::string beside = next.CatalogueText();
  const std::string clientSection = "[Cadrelle]\r\n";
  const size_t at = beside.find(clientSection);
  ASSERT_NE(at, std::string::npos);
  beside.insert(at + clientSection.size(), "Cadrelle\\planted.dll=1.0.0.0;1;1;    1\r\n");
  ASSERT_TRUE(testing_support::WriteFileBytes(copy + "\\versions.ini", beside));
  ASSERT_TRUE(testing_support::WriteFileBytes(copy + "\\directories.ini", next.DirectoryMapText()));

  ClientDriver driver;
  auto requests = RunClientAt(copy + "\\Cadrelle\\Cadrelle.exe", driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  EXPECT_EQ(ComponentRequests(requests), std::vector<std::string>{UrlOf(*next.Find("b.dll"))});
  ExpectInstallationIs(next);
  const std::string recorded = ReadFileBytes(Installed("versions.ini"));
  EXPECT_EQ(recorded.find("planted.dll"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("Cadrelle\\Cadrelle.exe="), std::string::npos) << recorded;
  const std::string log = ReadFileBytes(EventLogPath());
  EXPECT_EQ(log.find("Cadrelle error"), std::string::npos) << log;
  // The copy's folder was only read.
  EXPECT_EQ(ReadFileBytes(copy + "\\versions.ini"), beside);
}

// An installation reached through a junction is not the folder its path
// names (Wine shows a Unix symbolic link as one, and keeps no access lists
// that could be refused): the run takes no installed file from it, starts
// nothing and installs nothing, and says why.
TEST_F(UpdateRun, AnInstallationBehindAJunctionIsRefused) {
  const char* build = std::getenv("QV_BUILD");
  ASSERT_TRUE(build);
  installDir_ = testing_support::WinePath(build) + "\\trust-links\\link\\Printer";
  testing_support::RemoveTree(installDir_);
  ASSERT_TRUE(::CreateDirectoryA(installDir_.c_str(), nullptr));
  SettingsGuard::Text("InstallDir", installDir_);
  ASSERT_NO_FATAL_FAILURE(PlaceClientIn(installDir_));
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  InstallAndPublish(installed, MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"}));
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  int refusals = 0;
  for (const SeenWindow& window : driver.Seen())
    if (window.title.find(" InstallFolder[" + installDir_ + "\\]") != std::string::npos &&
        window.text.find("junction") != std::string::npos)
      ++refusals;
  EXPECT_EQ(refusals, 1) << driver.Transcript();
  EXPECT_NE(ReadFileBytes(EventLogPath()).find(" InstallFolder[" + installDir_ + "\\]"),
            std::string::npos);
  EXPECT_TRUE(ComponentRequests(requests).empty());
  EXPECT_EQ(SetupLog(), "");
  ExpectInstallationUnchanged(installed, catalogueBefore_);
  testing_support::RemoveTree(installDir_);
}

}  // namespace
}  // namespace update_run_testing
