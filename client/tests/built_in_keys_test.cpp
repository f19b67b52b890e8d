// Clients built with the maker's keys, end to end against nginx: every
// catalogue must carry a signature by one of the built-in keys and an
// expiry still to come, whatever files lie in the installation; the maker
// moves to a new key through the client's own update; a second copy of the
// client (as on a disc) measures the server's catalogue against the
// installation's; and keys bound to their folders, with or without keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <windows.h>

#include "catalogue/catalogue_signing.h"
#include "client/tests/signed_update_fixture.h"
#include "win32/files.h"

namespace update_run_testing {
namespace {

uint64_t NowFileTime() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// A client program of this build: "test" holds the test maker's key,
// "rotation" that key and the rotation key.
std::string KeyedClient(const std::string& variant) {
  const char* build = std::getenv("QV_BUILD");
  return testing_support::WinePath(build ? build : "") + "\\keyed\\" + variant +
         "\\Cadrelle\\Cadrelle.exe";
}

class BuiltInKeys : public SignedUpdate {
 protected:
  void SetUp() override {
    SignedUpdate::SetUp();
    UseClient("test");
  }
  void UseClient(const std::string& variant) {
    ASSERT_TRUE(::CopyFileA(KeyedClient(variant).c_str(), Client().c_str(), FALSE))
        << KeyedClient(variant);
  }
  // The catalogue text of a signing publisher: digests and an expiry.
  std::string CurrentCatalogueText(const Package& package, int validDays = 90,
                                   const std::optional<catalogue::Publication>& publication = ThisProduct()) {
    const int64_t expires = static_cast<int64_t>(NowFileTime()) +
                            static_cast<int64_t>(validDays) * static_cast<int64_t>(catalogue::kFileTimeDay);
    return SignedCatalogueText(package, publication) + catalogue::ExpiryLines(static_cast<uint64_t>(expires));
  }
  void PublishCurrent(const Package& package, const Signer& sign = testing_support::SignWithTestKey) {
    Publish(package);
    ServeSignedCatalogue(CurrentCatalogueText(package), sign);
  }
  void ExpectUpdated(const Package& next) {
    ClientDriver driver;
    auto requests = RunClient(driver);
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript() << RunLog();
    EXPECT_EQ(Requests(requests, "/versions.sig"), 1);
    ExpectInstalled(next);
  }
};

TEST_F(BuiltInKeys, ASignedPackageInstallsWithNoKeyFileAnywhere) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  ASSERT_FALSE(win32::PathExists(Installed("maker.key")));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  PublishCurrent(next);
  ExpectUpdated(next);
}

TEST_F(BuiltInKeys, AComponentForgedToItsCrcIsRefused) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  PublishCurrent(next);
  const PackageFile& b = *next.Find("b.dll");
  const std::string genuine = next.Compressed(b);
  const std::string forged = ForgeCompressedToCrc("MZ the attacker's program", 'l', genuine.size(), Crc(genuine));
  ASSERT_TRUE(WriteFileBytes(Served(b.Key()), forged));
  const std::string before = ReadFileBytes(Installed("INSTALL\\B.DLL"));
  ClientDriver driver;
  driver.On(kRefusedTitle, ClientDriver::Click(IDCANCEL));
  driver.On(kConfirmTitle, ClientDriver::Click(IDOK));
  auto requests = RunClient(driver);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  // The choice says the server's file was refused, not that the connection
  // failed, and the log names the file and why.
  EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript();
  EXPECT_EQ(driver.Count(kRefusedTitle), 1) << driver.Transcript();
  EXPECT_NE(driver.Transcript().find("refused a file the update server sent"), std::string::npos)
      << driver.Transcript();
  EXPECT_NE(RunLog().find("Install_\\b.dl_ : the server's file was refused: signature digest mismatch "
                          "(4 attempts)"),
            std::string::npos)
      << RunLog();
  EXPECT_EQ(ComponentFetches(requests), 4);  // every attempt refused
  EXPECT_EQ(ReadFileBytes(Installed("INSTALL\\B.DLL")), before);
  EXPECT_EQ(SetupLog(), "");
}

// What no key file can change: an unsigned server, an expired catalogue or
// one without expiry, one signed for another product or channel or for
// none, and a catalogue signed by a key the installation's maker.key names
// but the program does not hold.
TEST_F(BuiltInKeys, CataloguesTheProgramsKeysDoNotVouchForAreRefused) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  const std::vector<uint8_t> rotationKey = testing_support::RotationPublicKeyBlob();
  struct Case {
    const char* why;
    std::function<void()> serve;
    const char* reason;
  } cases[] = {
      {"an unsigned server", [&] { Publish(next); }, "the server sent no signature"},
      {"an expired catalogue",
       [&] {
         Publish(next);
         ServeSignedCatalogue(CurrentCatalogueText(next, -2));
       },
       "expired on"},
      {"a catalogue without expiry",
       [&] {
         Publish(next);
         ServeSignedCatalogue(SignedCatalogueText(next));
       },
       "no [Expiry] Expires entry"},
      {"a catalogue of another product",
       [&] {
         Publish(next);
         ServeSignedCatalogue(CurrentCatalogueText(next, 90, {{"other.scanner", "release"}}));
       },
       "is for product other.scanner, channel release; this client takes product quorvex.printer, "
       "channel release: refused"},
      {"a catalogue of the beta channel",
       [&] {
         Publish(next);
         ServeSignedCatalogue(CurrentCatalogueText(next, 90, {{"quorvex.printer", "beta"}}));
       },
       "is for product quorvex.printer, channel beta; this client takes product quorvex.printer, "
       "channel release: refused"},
      {"a catalogue that names no product",
       [&] {
         Publish(next);
         ServeSignedCatalogue(CurrentCatalogueText(next, 90, std::nullopt));
       },
       "names no product and channel"},
      {"another maker's key beside the installation",
       [&] {
         ASSERT_FALSE(rotationKey.empty());
         InstallKey(rotationKey);
         PublishCurrent(next, testing_support::SignWithRotationKey);
       },
       "bytes long where the 3072-bit key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.serve();
    ExpectRefused(c.why, c.reason);
    RemoveKey();
  }
}

// The maker moves from key A to key B: it publishes, signed with A, a client
// built with both; once installed, catalogues signed with B are taken. A
// client with A alone never takes B's.
TEST_F(BuiltInKeys, TheMakerMovesToANewKeyThroughTheClientsOwnUpdate) {
  Package installed = MakeSmallPackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));

  Package withNewClient = MakeSmallPackage("1.0.0.5", "1.0.0.1");
  withNewClient.Put({"Install_", "cadrelle.exe", ReadFileBytes(KeyedClient("rotation")), "1.0.0.2",
                     132200000000000000ull});
  PublishCurrent(withNewClient);  // signed with A
  ExpectUpdated(withNewClient);
  // The maker's installer puts the new client in place.
  ASSERT_TRUE(::CopyFileA(Installed("INSTALL\\CADRELLE.EXE").c_str(), Client().c_str(), FALSE));

  Package signedWithB = MakeSmallPackage("1.0.0.7", "1.0.0.3", {"a.dll"});
  signedWithB.Put(*withNewClient.Find("cadrelle.exe"));
  PublishCurrent(signedWithB, testing_support::SignWithRotationKey);
  ExpectUpdated(signedWithB);

  // The old client, with A alone, refuses what B signed.
  UseClient("test");
  ::DeleteFileA(logs_.Path("setup.log").c_str());  // the refusal runs no installer
  Package refused = MakeSmallPackage("1.0.0.9", "1.0.0.4", {"b.dll"});
  refused.Put(*withNewClient.Find("cadrelle.exe"));
  PublishCurrent(refused, testing_support::SignWithRotationKey);
  ExpectRefused("signed with B for a client with A", "bytes long where the 3072-bit key");
}

// The launcher on an installation disc starts the disc's client: trust is
// measured against InstallDir, where the run copies and records, not the
// disc's own old catalogue.
TEST_F(BuiltInKeys, ASecondCopyOfTheClientMeasuresAgainstTheInstallation) {
  Package installed = MakeSmallPackage("1.0.0.5", "1.0.0.2");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  testing_support::ScratchFolder disc;
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(disc.Path("Disc")));
  ASSERT_TRUE(testing_support::CopyInto(KeyedClient("test"), disc.Path("Disc\\Cadrelle\\Cadrelle.exe")));
  ASSERT_TRUE(testing_support::CopyInto(Installed("Cadrelle\\ENGLISH\\gelvane.dll"),
                                        disc.Path("Disc\\Cadrelle\\ENGLISH\\gelvane.dll")));
  // An old signed catalogue served again: newer than the disc's, older than
  // the installation's.
  PublishCurrent(MakeSmallPackage("1.0.0.3", "1.0.0.1"));
  const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));
  eventLogBefore_ = EventLog().size();
  // Started as the installation's own start is, from the disc's folder.
  exitCode_ = driver.Run(disc.Path("Disc\\Cadrelle\\Cadrelle.exe"), kStart);
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript() << RunLog();
  EXPECT_NE(RunLog().find("is older than the installed one"), std::string::npos) << RunLog();
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
}

// A catalogue may list any key in any section. One that is not below its
// section's folder is skipped and logged, by every client: it could name the
// installation's key file, the client's own libraries or another set's files.
TEST_F(BuiltInKeys, KeysOutsideTheirSectionsFolderAreSkippedAndLogged) {
  for (const char* client : {"built without keys", "test"}) {
    SCOPED_TRACE(client);
    if (std::string(client) == "test") {
      UseClient("test");
    } else {
      ASSERT_TRUE(::CopyFileA((testing_support::DistFolder() + "\\Cadrelle\\Cadrelle.exe").c_str(),
                              Client().c_str(), FALSE));
    }
    ClearInstallation();
    ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
    Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    Publish(next);
    // Served files for both keys, each listed with its true size, CRC and
    // digest, so that nothing but the folder rule can stop them.
    const std::string planted = CompressedFile("maker.key", "the attacker's key");
    const std::string library = "MZ the attacker's lz32";
    ASSERT_TRUE(WriteFileBytes(Served("maker.key"), planted));
    ::CreateDirectoryA(Served("Cadrelle").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(Served("Cadrelle\\lz32.dll"), library));
    const std::string lines = "maker.key=1.0.0.9;132200000000000000;" + std::to_string(planted.size()) + ";" +
                              CrcText(planted) + "\r\n" + "Cadrelle\\lz32.dll=1.0.0.9;132200000000000000;" +
                              std::to_string(library.size()) + ";" + CrcText(library) + "\r\n";
    std::string text = CurrentCatalogueText(next);
    const std::string header = "[Install_]\r\n";
    ASSERT_NE(text.find(header), std::string::npos);
    text.insert(text.find(header) + header.size(), lines);
    text += "maker.key=" + Digest(planted) + "\r\n" + "Cadrelle\\lz32.dll=" + Digest(library) + "\r\n";
    ServeSignedCatalogue(text);

    ClientDriver driver;
    driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // a failed run ends quickly
    auto requests = RunClient(driver);
    ::DeleteFileA(Served("maker.key").c_str());
    testing_support::RemoveTree(Served("Cadrelle"));
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript() << RunLog();
    EXPECT_EQ(Requests(requests, "/maker.key"), 0);
    EXPECT_EQ(Requests(requests, "/Cadrelle/lz32.dll"), 0);
    EXPECT_FALSE(win32::PathExists(Installed("maker.key")));
    EXPECT_FALSE(win32::PathExists(Installed("Cadrelle\\lz32.dll")));
    EXPECT_FALSE(win32::PathExists(Installed("Cadrelle\\LZ32.DLL")));
    EXPECT_NE(RunLog().find("maker.key (not in Install_\\)"), std::string::npos) << RunLog();
    EXPECT_NE(RunLog().find("Cadrelle\\lz32.dll (not in Install_\\)"), std::string::npos) << RunLog();
    ExpectInstalled(next);
  }
}

// The map's component set names the client's own folder, and the catalogue
// lists a library for it with its true size, CRC and digest, signed: only
// the rule that the set's directories lie in Install_ stops it.
TEST_F(BuiltInKeys, AComponentDirectoryOutsideInstallIsNeverFetched) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  next.AddComponentDirectory("Cadrelle=");
  Publish(next);
  const std::string library = "MZ the attacker's lz32";
  ::CreateDirectoryA(Served("Cadrelle").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(Served("Cadrelle\\lz32.dll"), library));
  std::string text = CurrentCatalogueText(next);
  text += "[Cadrelle]\r\nCadrelle\\lz32.dll=1.0.0.9;132200000000000000;" + std::to_string(library.size()) +
          ";" + CrcText(library) + "\r\n";
  const std::string digests = std::string("[") + catalogue::kDigestSection + "]\r\n";
  ASSERT_NE(text.find(digests), std::string::npos);
  text.insert(text.find(digests) + digests.size(), "Cadrelle\\lz32.dll=" + Digest(library) + "\r\n");
  ServeSignedCatalogue(text);

  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // a failed run ends quickly
  auto requests = RunClient(driver);
  testing_support::RemoveTree(Served("Cadrelle"));
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript() << RunLog();
  EXPECT_EQ(Requests(requests, "/Cadrelle/lz32.dll"), 0);
  EXPECT_FALSE(win32::PathExists(Installed("Cadrelle\\lz32.dll")));
  EXPECT_NE(RunLog().find("Cadrelle (a directory of the set outside Install_)"), std::string::npos)
      << RunLog();
  ExpectInstalled(next);
}

}  // namespace
}  // namespace update_run_testing
