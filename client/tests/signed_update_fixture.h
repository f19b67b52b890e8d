#pragma once
// The ground of the signed-catalogue runs: a small package, the catalogue
// text a signing publisher writes for it, serving it signed, and the checks
// of a refused catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <windows.h>
#include <lzexpand.h>

#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_signing.h"
#include "catalogue/crc32.h"
#include "client/tests/crc_forgery.h"
#include "client/tests/update_run_fixture.h"
#include "resources/ids.h"
#include "testing/process.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "testing/signing_test_key.h"
#include "win32/crypto.h"
#include "win32/files.h"

namespace update_run_testing {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

// Two components besides the installer, clean-up program and plug-in:
// small enough for the many refused runs below.
inline Package MakeSmallPackage(const std::string& catalogueVersion, const std::string& componentVersion,
                    const std::vector<std::string>& newer = {}) {
  Package package(catalogueVersion);
  AddOutsidePrograms(package, "1.0.0.1");
  for (const char* name : {"b.dll", "a.dll"}) {
    bool isNewer = std::find(newer.begin(), newer.end(), name) != newer.end();
    std::string version = isNewer ? componentVersion : "1.0.0.1";
    package.Put({"Install_", name, SampleBytes(std::string(name) + version, 30000 + name[0] * 97),
                 version, 132200000000000000ull});
  }
  return package;
}

inline std::string Digest(const std::string& bytes) {
  auto digest = win32::Sha256OfBytes(bytes.data(), bytes.size());
  return digest ? catalogue::DigestText(*digest) : std::string();
}

inline uint32_t Crc(const std::string& bytes) {
  return ~catalogue::Crc32Update(catalogue::kCrcInitial,
                                 reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

class SignedUpdate : public UpdateRunFixture {
 protected:
  std::string Served(const std::string& relative) const {
    return testing_support::ServedFolder() + "\\" + relative;
  }

  void InstallKey(const std::vector<uint8_t>& blob = testing_support::TestPublicKeyBlob()) {
    ASSERT_TRUE(WriteFileBytes(Installed("maker.key"), std::string(blob.begin(), blob.end())));
  }
  void RemoveKey() { ::DeleteFileA(Installed("maker.key").c_str()); }

  // The catalogue text a signing publisher writes for the package: the
  // digests, and the product and channel the clients are built for (or
  // another publication's, or none).
  static catalogue::Publication ThisProduct() {
    return {catalogue::kDefaultProduct, catalogue::kDefaultChannel};
  }
  std::string SignedCatalogueText(const Package& package,
                                  const std::optional<catalogue::Publication>& publication = ThisProduct()) {
    std::string text = package.CatalogueText() + "[" + catalogue::kDigestSection + "]\r\n";
    text += "directories.in_=" + Digest(ReadFileBytes(Served("directories.in_"))) + "\r\n";
    for (const PackageFile& file : package.Files())
      text += file.Key() + "=" + Digest(package.Compressed(file)) + "\r\n";
    if (publication) text += catalogue::PublicationLines(*publication);
    return text;
  }
  using Signer = std::function<std::vector<uint8_t>(const std::string&)>;
  // Serves a catalogue text compressed, signed with the test key or `sign`.
  void ServeSignedCatalogue(const std::string& text,
                            const Signer& sign = testing_support::SignWithTestKey) {
    const std::string packed = CompressedFile("versions.ini", text);
    ASSERT_TRUE(WriteFileBytes(Served("versions.in_"), packed));
    auto signature = sign(packed);
    ASSERT_FALSE(signature.empty());
    ASSERT_TRUE(WriteFileBytes(Served("versions.sig"), std::string(signature.begin(), signature.end())));
  }
  void PublishSigned(const Package& package) {
    Publish(package);
    ServeSignedCatalogue(SignedCatalogueText(package));
  }

  // The run also marks where its lines in the event log begin.
  std::vector<std::string> RunClient(ClientDriver& driver, const std::string& arguments = kStart) {
    eventLogBefore_ = EventLog().size();
    return UpdateRunFixture::RunClient(driver, arguments);
  }
  std::string EventLog() const { return ReadFileBytes(EventLogPath()); }
  // What the last run wrote to the event log.
  std::string RunLog() const { return EventLog().substr(std::min(eventLogBefore_, EventLog().size())); }

  // Every fetch of a component counts, repeated attempts too.
  static int ComponentFetches(const std::vector<std::string>& paths) {
    return static_cast<int>(std::count_if(paths.begin(), paths.end(), [](const std::string& p) {
      return p.rfind("/Install_/", 0) == 0;
    }));
  }
  static std::string UrlOf(const PackageFile& file) {
    std::string path = "/" + file.Key();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  // The files and the catalogue's root line; not every catalogue line.
  void ExpectInstalled(const Package& package) {
    for (const PackageFile& file : package.Files()) {
      EXPECT_TRUE(ReadFileBytes(Installed(file.Key())) == package.Compressed(file)) << file.Key();
      EXPECT_TRUE(ReadFileBytes(Installed(file.InstalledPath())) == file.bytes) << file.InstalledPath();
    }
    EXPECT_EQ(catalogue::GetCatalogueValue("Root", "versions.ini", Installed("versions.ini")),
              catalogue::GetCatalogueValue("Root", "versions.ini", WriteTemp(package.CatalogueText())));
  }

  // A refused catalogue: the failure choice (stopped), no map and no
  // component fetched, the installation as it was, and the reason logged.
  void ExpectRefused(const std::string& why, const std::string& reasonInLog) {
    const std::string catalogueBefore = ReadFileBytes(Installed("versions.ini"));
    const std::string aBefore = ReadFileBytes(Installed("INSTALL\\A.DLL"));
    ClientDriver driver;
    driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // stop
    auto requests = RunClient(driver);
    ASSERT_EQ(exitCode_, 0u) << why << driver.Transcript();
    EXPECT_EQ(driver.Count(kFailureTitle), 1) << why << driver.Transcript();
    EXPECT_EQ(driver.Count(kMessageTitle), 0) << why << driver.Transcript();
    EXPECT_EQ(Requests(requests, "/directories.in_"), 0) << why;
    EXPECT_EQ(ComponentFetches(requests), 0) << why;
    EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore) << why;
    EXPECT_EQ(ReadFileBytes(Installed("INSTALL\\A.DLL")), aBefore) << why;
    EXPECT_EQ(SetupLog(), "") << why;
    EXPECT_NE(RunLog().find(reasonInLog), std::string::npos) << why << "\n" << RunLog();
  }

  size_t eventLogBefore_ = 0;
};

}  // namespace update_run_testing
