// Signed catalogues end to end: the real client under Wine against nginx,
// with and without the maker's key in the installation. The packages are
// signed the way the publisher signs them (the digests of every served
// file in the catalogue, versions.sig over versions.in_ as served), with a
// test key whose signatures openssl gives byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <lzexpand.h>

#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_signing.h"
#include "catalogue/crc32.h"
#include "env/settings_store.h"
#include "client/tests/crc_forgery.h"
#include "client/tests/signed_update_fixture.h"
#include "client/tests/update_run_fixture.h"
#include "resources/ids.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "testing/signing_test_key.h"
#include "win32/crypto.h"
#include "win32/files.h"

namespace update_run_testing {
namespace {

TEST(CrcForgery, GivesAnyContentTheWantedCrcAndLength) {
  for (const std::string& original : {std::string("fives"), SampleBytes("original", 30000)}) {
    std::string forged = ForgeToCrc("Forged by the test", original.size(), Crc(original));
    EXPECT_EQ(forged.size(), original.size());
    EXPECT_EQ(CrcText(forged), CrcText(original));
    EXPECT_NE(forged, original);
  }
  // Compressed forgeries of every size around a group of eight items: each
  // expands (by the system's LZ library) to the content and blanks.
  ScratchFolder scratch;
  for (size_t size = 60; size < 80; ++size) {
    const std::string original = SampleBytes("size" + std::to_string(size), size);
    const std::string forged = ForgeCompressedToCrc("MZ forged", 'l', size, Crc(original));
    ASSERT_EQ(forged.size(), size);
    EXPECT_EQ(CrcText(forged), CrcText(original)) << size;
    ASSERT_TRUE(WriteFileBytes(scratch.Path("f.dl_"), forged));
    ::DeleteFileA(scratch.Path("f.dll").c_str());
    OFSTRUCT source{}, target{};
    INT from = ::LZOpenFileA(const_cast<char*>(scratch.Path("f.dl_").c_str()), &source, OF_READ);
    INT to = ::LZOpenFileA(const_cast<char*>(scratch.Path("f.dll").c_str()), &target, OF_CREATE);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    EXPECT_GT(::LZCopy(from, to), 0) << size;
    ::LZClose(from);
    ::LZClose(to);
    const std::string expanded = ReadFileBytes(scratch.Path("f.dll"));
    EXPECT_EQ(expanded.rfind("MZ forged   ", 0), 0u) << size << " " << expanded;
  }
}

TEST_F(SignedUpdate, ASignedPackageInstalls) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  InstallKey();
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  PublishSigned(next);
  ClientDriver driver;
  auto requests = RunClient(driver);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript() << RunLog();
  EXPECT_EQ(Requests(requests, "/versions.sig"), 1);
  EXPECT_EQ(Requests(requests, "/directories.in_"), 1);
  EXPECT_EQ(ComponentFetches(requests), 1);
  ExpectInstalled(next);
}

TEST_F(SignedUpdate, AComponentForgedToItsCrcIsRefusedWithTheKeyAndTakenWithout) {
  Package installed = MakeSmallPackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  PublishSigned(next);
  // The attacker's file in place of b: a compressed program of its own,
  // made as long as b's and forged to the CRC-32 the signed catalogue lists.
  const PackageFile& b = *next.Find("b.dll");
  const std::string genuine = next.Compressed(b);
  const std::string evil = "MZ the attacker's program";
  const std::string forged = ForgeCompressedToCrc(evil, 'l', genuine.size(), Crc(genuine));
  ASSERT_EQ(forged.size(), genuine.size());
  ASSERT_EQ(CrcText(forged), CrcText(genuine));
  ASSERT_TRUE(WriteFileBytes(Served(b.Key()), forged));

  InstallKey();
  ClientDriver refused;
  refused.On(kRefusedTitle, ClientDriver::Click(IDCANCEL));
  refused.On(kConfirmTitle, ClientDriver::Click(IDOK));
  auto requests = RunClient(refused);
  ASSERT_EQ(exitCode_, 0u) << refused.Transcript();
  EXPECT_EQ(refused.Count(kRefusedTitle), 1) << refused.Transcript();
  EXPECT_NE(RunLog().find(b.Key() + " : the server's file was refused: signature digest mismatch"),
            std::string::npos)
      << RunLog();
  EXPECT_EQ(Requests(requests, UrlOf(b)), 4) << "each of the four attempts fails its check";
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
  EXPECT_TRUE(ReadFileBytes(Installed(b.Key())) == installed.Compressed(*installed.Find("b.dll")));
  EXPECT_TRUE(ReadFileBytes(Installed(b.InstalledPath())) == installed.Find("b.dll")->bytes);
  EXPECT_EQ(SetupLog(), "");

  // Without the key the CRC is all there is, and the forgery gets in.
  RemoveKey();
  ClientDriver taken;
  requests = RunClient(taken);
  ASSERT_EQ(exitCode_, 0u) << taken.Transcript();
  EXPECT_EQ(taken.Count(kFailureTitle) + taken.Count(kRefusedTitle), 0) << taken.Transcript();
  EXPECT_EQ(Requests(requests, "/versions.sig"), 0);
  EXPECT_EQ(Requests(requests, UrlOf(b)), 1);
  EXPECT_TRUE(ReadFileBytes(Installed(b.Key())) == forged);
  EXPECT_EQ(ReadFileBytes(Installed(b.InstalledPath())).rfind(evil, 0), 0u)
      << "the attacker's program is installed";
  EXPECT_EQ(catalogue::GetCatalogueValue("Install_", b.Key(), Installed("versions.ini")),
            catalogue::GetCatalogueValue("Install_", b.Key(), WriteTemp(next.CatalogueText())));
}

TEST_F(SignedUpdate, ACatalogueEditedAfterSigningIsRefused) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  InstallKey();
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  PublishSigned(next);
  const std::string signature = ReadFileBytes(Served("versions.sig"));
  // One more line, compressed again; the signature stays the maker's.
  ServeSignedCatalogue(SignedCatalogueText(next) + "[Extra]\r\nx=1\r\n");
  ASSERT_TRUE(WriteFileBytes(Served("versions.sig"), signature));
  ExpectRefused("edited", "the signature does not match the catalogue");
}

TEST_F(SignedUpdate, AMissingSignatureIsRefusedWithTheKeyAndIgnoredWithout) {
  Package installed = MakeSmallPackage("1.0.0.0", "1.0.0.1");
  ASSERT_TRUE(installed.InstallInto(installDir_));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  PublishSigned(next);
  ::DeleteFileA(Served("versions.sig").c_str());
  InstallKey();
  ExpectRefused("missing", "sent no signature");

  RemoveKey();
  ClientDriver driver;
  auto requests = RunClient(driver);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript();
  EXPECT_EQ(Requests(requests, "/versions.sig"), 0);
  ExpectInstalled(next);
}

TEST_F(SignedUpdate, AnOlderSignedCatalogueIsRefused) {
  ASSERT_TRUE(MakeSmallPackage("2.0.0.0", "1.0.0.1").InstallInto(installDir_));
  InstallKey();
  PublishSigned(MakeSmallPackage("1.0.0.0", "1.0.0.1"));
  ExpectRefused("older", "older than the installed one");
}

// A copy of the client kept outside InstallDir, with an older catalogue
// beside it: the key and the floor are still the installation's own, so a
// signed catalogue older than the installed one is refused.
TEST_F(SignedUpdate, ACopyOfTheClientOutsideInstallDirKeepsTheInstallationsFloor) {
  ASSERT_TRUE(MakeSmallPackage("2.0.0.0", "1.0.0.1").InstallInto(installDir_));
  const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  const std::string copy = app_.Path("Copy");
  ASSERT_NO_FATAL_FAILURE(PlaceClientIn(copy));
  InstallKey();
  ASSERT_TRUE(WriteFileBytes(copy + "\\versions.ini",
                             MakeSmallPackage("0.5.0.0", "1.0.0.1").CatalogueText()));
  PublishSigned(MakeSmallPackage("1.0.0.0", "1.0.0.1"));

  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // stop
  auto requests = RunClientAt(copy + "\\Cadrelle\\Cadrelle.exe", driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript();
  EXPECT_EQ(Requests(requests, "/versions.sig"), 1);
  EXPECT_EQ(ComponentFetches(requests), 0);
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
  EXPECT_NE(EventLog().find("older than the installed one"), std::string::npos) << EventLog();
}

TEST_F(SignedUpdate, BadSignaturesKeysAndDigestLinesAreReportedAndInstallNothing) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  PublishSigned(next);
  const std::string signature = ReadFileBytes(Served("versions.sig"));
  InstallKey();
  const struct {
    const char* name;
    std::string served;
    const char* reason;
  } signatures[] = {
      {"empty", "", "0 bytes long"},
      {"one byte short", signature.substr(1), "383 bytes long"},
      {"huge", std::string(1 << 20, 'x'), "4097 bytes long"},
      {"of another key's length", signature.substr(0, 256), "256 bytes long"},
  };
  for (const auto& c : signatures) {
    ASSERT_TRUE(WriteFileBytes(Served("versions.sig"), c.served));
    ExpectRefused(c.name, c.reason);
  }
  ASSERT_TRUE(WriteFileBytes(Served("versions.sig"), signature));

  const std::vector<uint8_t> testKey = testing_support::TestPublicKeyBlob();
  const struct {
    const char* name;
    std::vector<uint8_t> blob;
    const char* reason;
  } keys[] = {
      {"text", std::vector<uint8_t>(300, 'k'), "is unusable"},
      {"cut short", std::vector<uint8_t>(testKey.begin(), testKey.begin() + 200), "is unusable"},
      {"another maker's", testing_support::OtherPublicKeyBlob(), "384 bytes long where the 2048-bit key"},
  };
  for (const auto& c : keys) {
    InstallKey(c.blob);
    ExpectRefused(c.name, c.reason);
  }
  InstallKey();

  const std::string good = SignedCatalogueText(next);
  const std::string malformed[] = {
      "directories.in_=not-a-digest\r\n",
      "Install_\\a.dl_\r\n",
      "Install_\\a.dl_=" + std::string(63, 'a') + "\r\n",
  };
  for (const std::string& line : malformed) {
    // Signed by the maker, but with a line the client cannot read.
    const size_t at = good.find(std::string("[") + catalogue::kDigestSection + "]\r\n");
    ASSERT_NE(at, std::string::npos);
    std::string text = good;
    text.insert(at + std::string(catalogue::kDigestSection).size() + 4, line);
    ServeSignedCatalogue(text);
    ExpectRefused(line.c_str(), "signed catalogue unusable");
  }
}

// Once the installation has taken a signed catalogue, the machine key says
// so, and a client without keys wants the installation's maker.key from
// then on: missing or unusable, the run ends reported before anything is
// fetched, instead of trusting plain HTTP again.
TEST_F(SignedUpdate, OnceSignedAKeylessInstallationRefusesToGoOnWithoutItsKey) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  ASSERT_EQ(env::ReadSetting("SignedCatalogueInstalled"), "");
  Package next = MakeSmallPackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  PublishSigned(next);
  InstallKey();
  ClientDriver signedRun;
  RunClient(signedRun);
  ASSERT_EQ(exitCode_, 0u) << signedRun.Transcript();
  ExpectInstalled(next);
  EXPECT_EQ(env::ReadSetting("SignedCatalogueInstalled"), "1");

  // Anyone on the path now serves an unsigned package.
  Package later = MakeSmallPackage("1.0.0.7", "1.0.0.3", {"b.dll"});
  Publish(later);
  ::DeleteFileA(Served("versions.sig").c_str());
  const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  struct Case {
    const char* why;
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {"the key deleted", [&] { RemoveKey(); }, "is missing"},
      {"the key unreadable",
       [&] { ASSERT_TRUE(WriteFileBytes(Installed("maker.key"), "not a key")); },
       "shorter than a key header"},
  };
  const std::string caption = "Cadrelle error: maker.key";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.damage();
    ClientDriver driver;
    auto requests = RunClient(driver);
    ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
    EXPECT_EQ(driver.Count(caption), 1) << driver.Transcript();
    EXPECT_EQ(Requests(requests, "/versions.in_"), 0);
    EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
    EXPECT_NE(RunLog().find(caption + " : this installation has taken signed catalogues, and the "
                                      "maker's key " + Installed("maker.key") + " " + c.reason),
              std::string::npos)
        << RunLog();
  }
}

// A keyless client reads the key of the installation (InstallDir), not one
// beside whichever copy of it runs: a copy on a disc without maker.key still
// checks the installation's catalogues.
TEST_F(SignedUpdate, TheKeyIsTheInstallationsWhicheverCopyOfTheClientRuns) {
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(installDir_));
  InstallKey();
  testing_support::ScratchFolder disc;
  ASSERT_TRUE(MakeSmallPackage("1.0.0.0", "1.0.0.1").InstallInto(disc.Path("Disc")));
  ASSERT_TRUE(testing_support::CopyInto(Client(), disc.Path("Disc\\Cadrelle\\Cadrelle.exe")));
  ASSERT_TRUE(testing_support::CopyInto(Installed("Cadrelle\\ENGLISH\\gelvane.dll"),
                                        disc.Path("Disc\\Cadrelle\\ENGLISH\\gelvane.dll")));
  ASSERT_FALSE(win32::PathExists(disc.Path("Disc\\maker.key")));
  Publish(MakeSmallPackage("1.0.0.5", "1.0.0.2", {"a.dll"}));  // unsigned
  const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
  ClientDriver driver;
  driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));
  eventLogBefore_ = EventLog().size();
  exitCode_ = driver.Run(disc.Path("Disc\\Cadrelle\\Cadrelle.exe"), kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle), 1) << driver.Transcript() << RunLog();
  EXPECT_NE(RunLog().find("the server sent no signature"), std::string::npos) << RunLog();
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore);
}

}  // namespace
}  // namespace update_run_testing
