// The update run end to end: the real client under Wine against nginx on
// loopback, serving packages made by the test, its windows answered by
// their control ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "catalogue/catalogue_reader.h"
#include "client/dialogs/tests/settings_guard.h"
#include "client/tests/client_driver.h"
#include "client/tests/test_package.h"
#include "env/settings_store.h"
#include "env/tests/env_guard.h"
#include "resources/ids.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "win32/files.h"

namespace update_run_testing {
namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

const char* const kSettings[] = {"ServerName", "InstallDir", "Proxy",       "Port",
                                 "IniFile",    "Username",   "Password",    "CopyLogFile",
                                 "TempIniFile", "OilChange", "ScheduleUpdate"};

// A package of four components besides the installer, clean-up program and
// plug-in. The catalogue lists d, c, b, a: the selection reads keys from the
// end, so the download queue is a, b, c, d.
Package MakePackage(const std::string& catalogueVersion, const std::string& componentVersion,
                    const std::vector<std::string>& newer = {}) {
  Package package(catalogueVersion);
  AddOutsidePrograms(package, "1.0.0.1");
  for (const char* name : {"d.dll", "c.dll", "b.dll", "a.dll"}) {
    bool isNewer = std::find(newer.begin(), newer.end(), name) != newer.end();
    std::string version = isNewer ? componentVersion : "1.0.0.1";
    package.Put({"Install_", name, SampleBytes(std::string(name) + version, 40000 + name[0] * 97),
                 version, 132200000000000000ull});
  }
  package.Put({"Install_\\ENGLISH", "readme.txt", SampleBytes("readme", 3000), "NA",
               132200000000000000ull});
  return package;
}

class UpdateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testing_support::ServerPort("nginx"), 0) << "nginx is not running";
    ProcessStateGuard::Set("TMP", temp_.Path());
    ProcessStateGuard::Set("TEMP", temp_.Path());
    ProcessStateGuard::Set("QV_SETUP_LOG", logs_.Path("setup.log"));
    ProcessStateGuard::Set("QV_SETUP_TARGET", logs_.Path("printer"));
    ProcessStateGuard::Set("QV_SORNET_LOG", logs_.Path("sornet.log"));
    for (const char* name : {"Proxy", "Port", "IniFile", "Username", "Password"})
      SettingsGuard::Remove(name);
    SettingsGuard::Text("ServerName", testing_support::ServerAddress("nginx"));
    installDir_ = app_.Path("Printer");
    SettingsGuard::Text("InstallDir", installDir_);
    ::CreateDirectoryA(installDir_.c_str(), nullptr);
    // The client installed in its folder below the installation.
    std::string dist = testing_support::DistFolder() + "\\Cadrelle\\";
    ASSERT_TRUE(testing_support::CopyInto(dist + "Cadrelle.exe", Installed("Cadrelle\\Cadrelle.exe")));
    ASSERT_TRUE(testing_support::CopyInto(dist + "ENGLISH\\gelvane.dll",
                                          Installed("Cadrelle\\ENGLISH\\gelvane.dll")));
  }
  void TearDown() override {
    Unpublish();
    for (const char* name : {"QV_SETUP_LOG", "QV_SETUP_TARGET", "QV_SORNET_LOG"})
      ProcessStateGuard::Set(name, std::nullopt);
  }

  std::string Installed(const std::string& relative) const {
    return installDir_ + "\\" + relative;
  }
  std::string Client() const { return Installed("Cadrelle\\Cadrelle.exe"); }

  void Publish(const Package& package) {
    Unpublish();
    ASSERT_TRUE(package.Publish(testing_support::ServedFolder()));
    published_ = package.Files();
  }
  void Unpublish() {
    std::string served = testing_support::ServedFolder();
    ::DeleteFileA((served + "\\versions.in_").c_str());
    ::DeleteFileA((served + "\\directories.in_").c_str());
    testing_support::RemoveTree(served + "\\Install_");
  }

  // Runs the client with the driver and returns the paths the server was
  // asked for meanwhile.
  std::vector<std::string> RunClient(ClientDriver& driver, const std::string& arguments) {
    std::string accessLog = testing_support::ServerStateFolder("nginx") + "\\access.log";
    size_t before = ReadFileBytes(accessLog).size();
    exitCode_ = driver.Run(Client(), arguments);
    std::string log = ReadFileBytes(accessLog);
    std::vector<std::string> paths;
    std::regex request("\"GET ([^ ]+) HTTP");
    std::string added = log.size() > before ? log.substr(before) : std::string();
    for (std::sregex_iterator it(added.begin(), added.end(), request), end; it != end; ++it)
      paths.push_back((*it)[1]);
    return paths;
  }

  static int Requests(const std::vector<std::string>& paths, const std::string& path) {
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
  }
  static std::vector<std::string> ComponentRequests(const std::vector<std::string>& paths) {
    std::vector<std::string> components;
    for (const std::string& path : paths)
      if (path.rfind("/Install_/", 0) == 0) components.push_back(path);
    std::sort(components.begin(), components.end());
    components.erase(std::unique(components.begin(), components.end()), components.end());
    return components;
  }
  static std::string UrlOf(const PackageFile& file) {
    std::string path = "/" + file.Key();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  std::optional<std::string> InstalledLine(const PackageFile& file) const {
    return catalogue::GetCatalogueValue(file.directory, file.Key(), Installed("versions.ini"));
  }
  std::optional<std::string> CatalogueLine(const Package& package,
                                                  const PackageFile& file) {
    return catalogue::GetCatalogueValue(file.directory, file.Key(),
                                        WriteTemp(package.CatalogueText()));
  }
  // The package's catalogue as a file, for the catalogue reader.
  std::string WriteTemp(const std::string& text) {
    std::string path = logs_.Path("catalogue" + std::to_string(++written_) + ".ini");
    testing_support::WriteFileBytes(path, text);
    return path;
  }

  // The installation holds exactly what the package says: the catalogue's
  // line, the compressed copy and the expanded file of every component.
  void ExpectInstallationIs(const Package& package) {
    auto root = catalogue::GetCatalogueValue("Root", "versions.ini",
                                             WriteTemp(package.CatalogueText()));
    ASSERT_TRUE(root);
    EXPECT_EQ(catalogue::GetCatalogueValue("Root", "versions.ini", Installed("versions.ini")),
              root);
    for (const PackageFile& file : package.Files()) {
      EXPECT_EQ(InstalledLine(file), CatalogueLine(package, file)) << file.Key();
      EXPECT_TRUE(ReadFileBytes(Installed(file.Key())) == package.Compressed(file)) << file.Key();
      EXPECT_TRUE(ReadFileBytes(Installed(file.InstalledPath())) == file.bytes)
          << file.InstalledPath();
    }
    EXPECT_FALSE(win32::PathExists(Installed("versions.ini.new")));
  }

  void ExpectNoErrorShown(const ClientDriver& driver) {
    for (const SeenWindow& window : driver.Seen())
      EXPECT_EQ(window.title.rfind("Cadrelle error:", 0), std::string::npos)
          << window.title << " " << window.text;
  }

  std::string SetupLog() const { return ReadFileBytes(logs_.Path("setup.log")); }
  static int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  SettingsGuard settings_{std::vector<std::string>(std::begin(kSettings), std::end(kSettings))};
  ProcessStateGuard guard_;
  ScratchFolder temp_, app_, logs_;
  std::string installDir_;
  std::vector<PackageFile> published_;
  std::optional<DWORD> exitCode_;
  int written_ = 0;
};

constexpr const char* kStart = "/I /L:ENGLISH";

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
  MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_);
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

TEST_F(UpdateRun, NothingNewerSaysSoAndFetchesNoComponent) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  installed.InstallInto(installDir_);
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
  MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_);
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
  installed.InstallInto(installDir_);
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "b.dll", "c.dll", "d.dll"});
  Package damaged = next;
  damaged.DamageOnServer("c.dll");
  Publish(damaged);

  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDC_LOCAL_INSTALL));  // "Stop" in the download
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript();
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("a.dll"))), 1);
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("b.dll"))), 1);
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("c.dll"))), 4);
  EXPECT_EQ(Requests(requests, UrlOf(*next.Find("d.dll"))), 0);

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
  installed.InstallInto(installDir_);
  std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "b.dll"});
  next.DamageOnServer("b.dll");
  Publish(next);
  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));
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

TEST_F(UpdateRun, CancelInTheConnectionSettings) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  installed.InstallInto(installDir_);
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
  installed.InstallInto(installDir_);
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

TEST_F(UpdateRun, ThroughTheProxy) {
  ASSERT_NE(testing_support::ServerPort("proxy"), 0) << "tinyproxy is not running";
  MakePackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_);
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
    installed.InstallInto(installDir_);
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
               {"mid download", {"big.da_"}}};
  for (const Case& c : cases) {
    Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    installed.InstallInto(installDir_);
    std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "c.dll"});
    next.Put({"Install_", "big.dat", SampleBytes("big", 16 << 20), "1.0.0.2", 0});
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
