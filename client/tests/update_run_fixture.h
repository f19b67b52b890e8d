#pragma once
// The ground of an end-to-end update run: the client installed below a
// scratch installation folder, its settings pointing at nginx on loopback,
// the sample installer and plug-in logging where the test reads them, and
// helpers that publish a package and check the installation against it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/tests/settings_guard.h"
#include "client/tests/client_driver.h"
#include "client/tests/test_package.h"
#include "env/tests/env_guard.h"
#include "testing/common_data.h"
#include "testing/scratch.h"

namespace update_run_testing {

// The start of an installed client by the scheduled update: no question
// before the connection settings.
inline constexpr const char* kStart = "/I /L:ENGLISH";

// A package of four components besides the installer, clean-up program and
// plug-in; `newer` get `componentVersion`, the others "1.0.0.1". The
// catalogue lists d, c, b, a: the selection reads keys from the end, so the
// download queue is a, b, c, d.
Package MakePackage(const std::string& catalogueVersion, const std::string& componentVersion,
                    const std::vector<std::string>& newer = {});

// The client's settings a run may change, put back after each test.
std::vector<std::string> SavedSettings();

class UpdateRunFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Installed(const std::string& relative) const {
    return installDir_ + "\\" + relative;
  }
  std::string Client() const { return Installed("Cadrelle\\Cadrelle.exe"); }
  // The client's own folder: its work folders and logs.
  std::string TempFolder() const { return testing_support::PrivateFolderIn(temp_.Path()); }
  std::string CopyLog() const { return TempFolder() + "\\webcopy.log"; }
  std::string EventLogPath() const { return TempFolder() + "\\quorvex.log"; }

  void Publish(const Package& package);
  void Unpublish();
  // `installed` in place and `next` on the server; the catalogue as installed
  // goes to catalogueBefore_, for the checks that a run left it alone.
  void InstallAndPublish(const Package& installed, const Package& next);
  // The server becomes nginx's slow port, where catalogues and directory
  // maps trickle.
  void UseSlowServer();

  // Runs the client with the driver; the paths the server was asked for
  // meanwhile. The exit code is in exitCode_.
  std::vector<std::string> RunClient(ClientDriver& driver, const std::string& arguments);
  // The client's program and its English library in `folder`\Cadrelle, as
  // an installation holds them (the folder is made when missing).
  void PlaceClientIn(const std::string& folder);
  // The same with another copy of the client (its Cadrelle.exe).
  std::vector<std::string> RunClientAt(const std::string& program, ClientDriver& driver,
                                       const std::string& arguments);
  static int Requests(const std::vector<std::string>& paths, const std::string& path);
  static std::vector<std::string> ComponentRequests(const std::vector<std::string>& paths);

  // The installation holds exactly what the package says: the catalogue,
  // and every component's compressed copy and expanded file byte for byte.
  void ExpectInstallationIs(const Package& package);
  // The installation holds what it held before: catalogue and files.
  void ExpectInstallationUnchanged(const Package& installed, const std::string& catalogueBefore);
  void ExpectNoErrorShown(const ClientDriver& driver);

  std::string SetupLog() const;
  // A catalogue text as a file, for the catalogue reader.
  std::string WriteTemp(const std::string& text);
  // Removes what the installation holds, for the next case of a table.
  void ClearInstallation();

  SettingsGuard settings_{SavedSettings()};
  ProcessStateGuard guard_;
  testing_support::ScratchFolder temp_, app_, logs_;
  // The common application data folder is temp_ while a test runs.
  std::optional<testing_support::CommonDataFolderGuard> commonData_;
  std::string installDir_;
  std::string catalogueBefore_;
  std::optional<DWORD> exitCode_;

 private:
  int written_ = 0;
};

// A folder made by the disk-full test fixture, holding `file` as a link to
// /dev/full; each is used up by one move. The first one still there is
// taken, so that repeats of a test (in this process or in a new one, as
// `ctest --repeat` starts them) each find a fresh one; empty when all the
// fixture made are used.
std::string FolderWithFullFile(const std::string& folder, const std::string& file);

// The client's work folder of this run: the newest "qvx" folder holding the
// expanded server catalogue; empty when there is none yet.
std::string WorkFolderIn(const std::string& temp);

}  // namespace update_run_testing
