/*
 * Sets up, runs and checks end-to-end update runs of the client. SetUp points TMP, TEMP and the
 * common data folder at one scratch folder and the installer and plug-in logs at another. It
 * clears the proxy and login settings, aims ServerName at nginx and copies the client into a
 * scratch installation. A test installs one package and publishes the next into nginx's served
 * folder with InstallAndPublish, runs the client through a ClientDriver, and gets back the paths
 * nginx logged during that run. The Expect helpers compare the installation with a package, and
 * TearDown withdraws whatever was published.
 */
#include "client/tests/update_run_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "catalogue/catalogue_reader.h"
#include "testing/process.h"
#include "testing/servers/test_servers.h"
#include "win32/files.h"

namespace update_run_testing {

using testing_support::ReadFileBytes;

// Components are put in the order d, c, b, a, and each size differs by its first letter: 'a' (97)
// gives 40000 + 97 * 97 = 49409 bytes. Sample bytes are seeded by name plus version, so a newer
// version also has other content.
Package MakePackage(const std::string& catalogueVersion, const std::string& componentVersion,
                    const std::vector<std::string>& newer) {
  Package package(catalogueVersion);
  AddOutsidePrograms(package, "1.0.0.1");
  for (const char* name : {"d.dll", "c.dll", "b.dll", "a.dll"}) {
    // `newer` holds plain file names; a name that is not one of the four has no effect.
    bool isNewer = std::find(newer.begin(), newer.end(), name) != newer.end();
    std::string version = isNewer ? componentVersion : "1.0.0.1";
    package.Put({"Install_", name, SampleBytes(std::string(name) + version, 40000 + name[0] * 97),
                 version, 132200000000000000ull});
  }
  package.Put({"Install_\\ENGLISH", "readme.txt", SampleBytes("readme", 3000), "NA",
               132200000000000000ull});
  return package;
}

std::vector<std::string> SavedSettings() {
  return {"ServerName", "InstallDir",  "Proxy",     "Port",          "IniFile", "Username",
          "Password",   "CopyLogFile", "TempIniFile", "OilChange", "ScheduleUpdate",
          "SignedCatalogueInstalled"};
}

void UpdateRunFixture::SetUp() {
  // Checked first, so that a missing server stops the test before any variable or setting is
  // changed.
  ASSERT_NE(testing_support::ServerPort("nginx"), 0) << "nginx is not running";
  ProcessStateGuard::Set("TMP", temp_.Path());
  ProcessStateGuard::Set("TEMP", temp_.Path());
  // Made after TMP and TEMP point at temp_, so the common data folder and the temporary folder are
  // the same scratch folder.
  commonData_.emplace(temp_.Path());
  ProcessStateGuard::Set("QV_SETUP_LOG", logs_.Path("setup.log"));
  ProcessStateGuard::Set("QV_SETUP_TARGET", logs_.Path("printer"));
  ProcessStateGuard::Set("QV_SORNET_LOG", logs_.Path("sornet.log"));
  // Removed so that a proxy or login left by another test cannot send this run elsewhere; the
  // proxy test sets its own.
  for (const char* name : {"Proxy", "Port", "IniFile", "Username", "Password"})
    SettingsGuard::Remove(name);
  SettingsGuard::Text("ServerName", testing_support::ServerAddress("nginx"));
  // The installation sits in the app_ scratch folder, so every test starts from an empty one.
  installDir_ = app_.Path("Printer");
  SettingsGuard::Text("InstallDir", installDir_);
  // The client installed in its folder below the installation.
  ASSERT_NO_FATAL_FAILURE(PlaceClientIn(installDir_));
}

void UpdateRunFixture::PlaceClientIn(const std::string& folder) {
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string dist = testing_support::DistFolder() + "\\Cadrelle\\";
  // ASSERTs in a void helper only end this function, so SetUp wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(testing_support::CopyInto(dist + "Cadrelle.exe", folder + "\\Cadrelle\\Cadrelle.exe"));
  ASSERT_TRUE(testing_support::CopyInto(dist + "ENGLISH\\gelvane.dll",
                                        folder + "\\Cadrelle\\ENGLISH\\gelvane.dll"));
}

void UpdateRunFixture::TearDown() {
  // Withdrawn first, so that a later test never finds this test's catalogue on the shared server.
  Unpublish();
  commonData_.reset();
  for (const char* name : {"QV_SETUP_LOG", "QV_SETUP_TARGET", "QV_SORNET_LOG"})
    ProcessStateGuard::Set(name, std::nullopt);
}

void UpdateRunFixture::Publish(const Package& package) {
  // Clearing first keeps files of an earlier package, such as a component the new one lacks, from
  // still being served.
  Unpublish();
  ASSERT_TRUE(package.Publish(testing_support::ServedFolder()));
}

void UpdateRunFixture::InstallAndPublish(const Package& installed, const Package& next) {
  ASSERT_TRUE(installed.InstallInto(installDir_));
  // Read after the install and before the publish, so it is the catalogue exactly as installed.
  catalogueBefore_ = ReadFileBytes(Installed("versions.ini"));
  Publish(next);
}

void UpdateRunFixture::UseSlowServer() {
  ASSERT_NE(testing_support::SlowPort(), 0) << "nginx's slow port is not open";
  SettingsGuard::Text("ServerName", "127.0.0.1:" + std::to_string(testing_support::SlowPort()));
}

void UpdateRunFixture::Unpublish() {
  std::string served = testing_support::ServedFolder();
  // DeleteFileA failing on a file that is not there is ignored, so Unpublish also works when
  // nothing was published.
  for (const char* name : {"versions.in_", "directories.in_", "versions.sig"})
    ::DeleteFileA((served + "\\" + name).c_str());
  testing_support::RemoveTree(served + "\\Install_");
  testing_support::RemoveTree(served + "\\Cadrelle");
}

std::vector<std::string> UpdateRunFixture::RunClient(ClientDriver& driver,
                                                     const std::string& arguments) {
  return RunClientAt(Client(), driver, arguments);
}

std::vector<std::string> UpdateRunFixture::RunClientAt(const std::string& program,
                                                       ClientDriver& driver,
                                                       const std::string& arguments) {
  std::string accessLog = testing_support::ServerStateFolder("nginx") + "\\access.log";
  // Only the bytes nginx appends during this run are parsed; the log is shared with every earlier
  // run.
  size_t before = ReadFileBytes(accessLog).size();
  exitCode_ = driver.Run(program, arguments);
  std::string log = ReadFileBytes(accessLog);
  std::vector<std::string> paths;
  std::regex request("\"GET ([^ ]+) HTTP");
  // If the log got shorter during the run, no paths are returned.
  std::string added = log.size() > before ? log.substr(before) : std::string();
  // A line holding "GET /versions.in_ HTTP/1.1" yields "/versions.in_"; order and repeats are
  // kept, which Requests relies on to count.
  for (std::sregex_iterator it(added.begin(), added.end(), request), end; it != end; ++it)
    paths.push_back((*it)[1]);
  return paths;
}

int UpdateRunFixture::Requests(const std::vector<std::string>& paths, const std::string& path) {
  // Counts exact matches only, so "/versions.in_" does not match the same path with a query
  // string.
  return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

std::vector<std::string> UpdateRunFixture::ComponentRequests(
    const std::vector<std::string>& paths) {
  std::vector<std::string> components;
  for (const std::string& path : paths)
    if (path.rfind("/Install_/", 0) == 0) components.push_back(path);
  std::sort(components.begin(), components.end());
  components.erase(std::unique(components.begin(), components.end()), components.end());
  return components;
}

std::string UpdateRunFixture::WriteTemp(const std::string& text) {
  // Numbered names (catalogue1.ini, catalogue2.ini, ...) give each call a fresh file in logs_.
  std::string path = logs_.Path("catalogue" + std::to_string(++written_) + ".ini");
  testing_support::WriteFileBytes(path, text);
  return path;
}

void UpdateRunFixture::ExpectInstallationIs(const Package& package) {
  // Written to a file because GetCatalogueValue reads its catalogue from a path.
  const std::string published = WriteTemp(package.CatalogueText());
  auto root = catalogue::GetCatalogueValue("Root", "versions.ini", published);
  // With no Root value in the published catalogue, the comparisons below would mean nothing, so
  // the check ends here.
  ASSERT_TRUE(root);
  EXPECT_EQ(catalogue::GetCatalogueValue("Root", "versions.ini", Installed("versions.ini")), root);
  int wrong = 0;
  for (const PackageFile& file : package.Files()) {
    // Counted, not listed one by one: a package may have hundreds of files.
    const bool same =
        catalogue::GetCatalogueValue(file.directory, file.Key(), Installed("versions.ini")) ==
            catalogue::GetCatalogueValue(file.directory, file.Key(), published) &&
        ReadFileBytes(Installed(file.Key())) == package.Compressed(file) &&
        ReadFileBytes(Installed(file.InstalledPath())) == file.bytes;
    // Every differing file is counted, but only the first five are reported.
    if (!same && ++wrong <= 5) ADD_FAILURE() << "not the published file: " << file.Key();
  }
  EXPECT_EQ(wrong, 0) << "files that differ from the published package";
  EXPECT_FALSE(win32::PathExists(Installed("versions.ini.new")));
}

void UpdateRunFixture::ExpectInstallationUnchanged(const Package& installed,
                                                   const std::string& catalogueBefore) {
  // The whole catalogue is compared byte for byte, so no per-file catalogue values are needed
  // here.
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
  int changed = 0;
  for (const PackageFile& file : installed.Files()) {
    const bool same = ReadFileBytes(Installed(file.Key())) == installed.Compressed(file) &&
                      ReadFileBytes(Installed(file.InstalledPath())) == file.bytes;
    if (!same && ++changed <= 5) ADD_FAILURE() << "changed: " << file.Key();
  }
  EXPECT_EQ(changed, 0) << "installed files changed";
}

void UpdateRunFixture::ExpectNoErrorShown(const ClientDriver& driver) {
  for (const SeenWindow& window : driver.Seen())
    EXPECT_EQ(window.title.rfind("Cadrelle error:", 0), std::string::npos)
        << window.title << " " << window.text;
}

std::string UpdateRunFixture::SetupLog() const { return ReadFileBytes(logs_.Path("setup.log")); }

void UpdateRunFixture::ClearInstallation() {
  ::DeleteFileA(Installed("versions.ini").c_str());
  // The Cadrelle folder of the client is left, so the next case can still run it.
  testing_support::RemoveTree(installDir_ + "\\INSTALL");
  testing_support::RemoveTree(installDir_ + "\\Install_");
  ::DeleteFileA(logs_.Path("setup.log").c_str());
}

std::string FolderWithFullFile(const std::string& folder, const std::string& file) {
  const char* build = std::getenv("QV_BUILD");
  // With QV_BUILD unset the current folder is used; a name looks like
  // "...\client-diskfull\INSTALL-E.DLL-3".
  const std::string prefix = testing_support::WinePath(build ? build : ".") +
                             "\\client-diskfull\\" + folder + "-" + file + "-";
  for (int n = 1; n <= 16; ++n)  // as many as full_disk_links.sh makes
    if (win32::PathExists(prefix + std::to_string(n))) return prefix + std::to_string(n);
  return {};
}

std::string WorkFolderIn(const std::string& temp) {
  // Counting down from 100 makes the highest-numbered folder holding versions.ini win; numbers
  // above 100 are never found.
  for (int n = 100; n >= 1; --n) {
    std::string folder = temp + "\\DUVERUR\\qvx" + std::to_string(n);
    if (win32::PathExists(folder + "\\versions.ini")) return folder;
  }
  return {};
}

}  // namespace update_run_testing
