// The one installation a run measures itself against: InstallDir's folder
// when it is recorded, whichever copy of the client runs, and the rollback
// floor of the signed catalogues read there, whatever the run trusts.
#include "env/installation.h"

#include <gtest/gtest.h>

#include "client/signed_catalogue.h"
#include "testing/scratch.h"
#include "testing/signing_test_key.h"

namespace {

struct FolderCase {
  const char* installDir;
  const char* runInstallFolder;
  const char* installation;
};

TEST(Installation, InstallDirWhenRecordedElseTheRunsInstallFolder) {
  const FolderCase cases[] = {
      {"C:\\Program Files\\Quorvex", "D:\\copy\\", "C:\\Program Files\\Quorvex\\"},
      {"C:\\Program Files\\Quorvex\\", "D:\\copy\\", "C:\\Program Files\\Quorvex\\"},
      {"C:\\Quorvex", "C:\\Quorvex\\", "C:\\Quorvex\\"},
      {"", "D:\\medium\\", "D:\\medium\\"},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(env::InstallationFolderOf(c.installDir, c.runInstallFolder), c.installation)
        << c.installDir << " | " << c.runInstallFolder;
    EXPECT_EQ(env::InstalledCatalogueIn(c.installation), std::string(c.installation) + "versions.ini");
  }
}

// The rollback floor is the installation's catalogue for every kind of
// trust: with the program's own keys, with a maker.key beside the running
// copy, and with nothing to check.
TEST(Installation, TheRollbackFloorIsTheInstallationsCatalogueWhateverIsTrusted) {
  testing_support::ScratchFolder copy;
  const std::string copyFolder = copy.Path() + "\\";
  const std::vector<uint8_t> key = testing_support::TestPublicKeyBlob();
  const std::string installDir = "C:\\Program Files\\Quorvex";
  const std::string expected = installDir + "\\versions.ini";

  client::CatalogueTrust none = client::ChooseTrust({}, copyFolder, installDir);
  EXPECT_EQ(none.source, client::CatalogueTrust::Source::None);
  EXPECT_EQ(none.referenceCatalogue, expected);

  client::CatalogueTrust builtIn = client::ChooseTrust({key}, copyFolder, installDir);
  EXPECT_EQ(builtIn.source, client::CatalogueTrust::Source::BuiltIn);
  EXPECT_EQ(builtIn.referenceCatalogue, expected);

  // A key beside the running copy is not the installation's: it vouches
  // for nothing there.
  ASSERT_TRUE(testing_support::WriteFileBytes(copy.Path("maker.key"), std::string(key.begin(), key.end())));
  client::CatalogueTrust besideTheCopy = client::ChooseTrust({}, copyFolder, installDir);
  EXPECT_EQ(besideTheCopy.source, client::CatalogueTrust::Source::None);
  EXPECT_EQ(besideTheCopy.referenceCatalogue, expected);

  // Nothing installed yet: the run's own install folder.
  EXPECT_EQ(client::ChooseTrust({}, copyFolder, "").referenceCatalogue, copyFolder + "versions.ini");
}

}  // namespace
