// Patches end to end: the real client under Wine against nginx (and, for a
// patch cut short, a server inside the test), with signed catalogues that
// list a patch from the installed b.dll to its next version. The patches are
// in the client's format (sparse_patch.h); the file one gives must be the
// catalogue's to the byte, or the full file is fetched.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_signing.h"
#include "catalogue/patch_list.h"
#include "client/tests/signed_update_fixture.h"
#include "client/tests/update_run_fixture.h"
#include "install/tests/sparse_patch.h"
#include "env/settings_store.h"
#include "resources/ids.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/tests/loopback_server.h"
#include "win32/crypto.h"

namespace update_run_testing {
namespace {

catalogue::Sha256Digest DigestOf(const std::string& bytes) {
  auto digest = win32::Sha256OfBytes(bytes.data(), bytes.size());
  return digest ? *digest : catalogue::Sha256Digest{};
}

std::string MakePatch(const std::string& base, const std::string& target) {
  std::string patch = install_testing::SparsePatch(base, target);
  EXPECT_FALSE(patch.empty());
  return patch;
}

// A new build of a library: the old one with a few places changed.
std::string NextBuildOf(std::string bytes, const std::string& mark) {
  for (size_t at = 1000; at + mark.size() < bytes.size(); at += 7919)
    bytes.replace(at, mark.size(), mark);
  return bytes;
}

class PatchUpdate : public SignedUpdate {
 protected:
  void SetUp() override {
    SignedUpdate::SetUp();
    ASSERT_TRUE(installed_.InstallInto(installDir_));
    InstallKey();
    const PackageFile& oldB = *installed_.Find("b.dll");
    PackageFile newB = oldB;
    newB.bytes = NextBuildOf(oldB.bytes, "version two");
    newB.version = "1.0.0.2";
    next_.Put(newB);
    patch_ = MakePatch(oldB.bytes, newB.bytes);
    ASSERT_FALSE(patch_.empty());
    ASSERT_LT(patch_.size(), next_.Compressed(newB).size() / 4) << "a patch worth taking";
    listing_ = {oldB.Key(), DigestOf(oldB.bytes), patch_.size(), DigestOf(patch_)};
    Publish(next_);
  }
  void TearDown() override {
    for (const std::string& path : servedPatches_) ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(Served(catalogue::kPatchFolder).c_str());
    SignedUpdate::TearDown();
  }

  // The catalogue the publisher signs, with these listings.
  std::string CatalogueWith(const std::vector<catalogue::PatchListing>& listings) {
    return SignedCatalogueText(next_) + "[" + catalogue::kPatchSection + "]\r\n" +
           catalogue::PatchLines(listings);
  }
  void ServePatch(const catalogue::PatchListing& listing, const std::string& bytes) {
    ::CreateDirectoryA(Served(catalogue::kPatchFolder).c_str(), nullptr);
    const std::string path = Served(PatchPath(listing));
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    servedPatches_.push_back(path);
  }
  static std::string PatchPath(const catalogue::PatchListing& listing) {
    std::string path = catalogue::PatchServerPath(listing);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  static std::string PatchUrl(const catalogue::PatchListing& listing) {
    return "/" + catalogue::PatchServerPath(listing);
  }
  static int PatchFetches(const std::vector<std::string>& paths) {
    return static_cast<int>(std::count_if(paths.begin(), paths.end(), [](const std::string& p) {
      return p.rfind("/patches/", 0) == 0;
    }));
  }
  const PackageFile& B() const { return *next_.Find("b.dll"); }

  // The served tree's file, for a server inside the test.
  transfer_testing::Reply ServedReply(const std::string& path) const {
    std::string relative = path.substr(1);
    std::replace(relative.begin(), relative.end(), '/', '\\');
    transfer_testing::Reply reply;
    if (path.find("..") != std::string::npos || !win32::PathExists(Served(relative)))
      reply.status = 404;
    else
      reply.body = ReadFileBytes(Served(relative));
    return reply;
  }

  // A run that asks the user nothing and installs `next_`.
  std::vector<std::string> RunAndExpectInstalled(const std::string& why) {
    ClientDriver driver;
    return RunAndExpectInstalled(why, driver);
  }
  std::vector<std::string> RunAndExpectInstalled(const std::string& why, ClientDriver& driver) {
    auto requests = RunClient(driver);
    EXPECT_EQ(exitCode_, 0u) << why << driver.Transcript();
    EXPECT_EQ(driver.Count(kFailureTitle) + driver.Count(kRefusedTitle), 0)
        << why << driver.Transcript() << RunLog();
    ExpectInstalled(next_);
    return requests;
  }

  Package installed_ = MakeSmallPackage("1.0.0.0", "1.0.0.1");
  Package next_ = MakeSmallPackage("1.0.0.5", "1.0.0.1");
  std::string patch_;
  catalogue::PatchListing listing_;
  std::vector<std::string> servedPatches_;
};

TEST_F(PatchUpdate, APatchFromTheInstalledCopyGivesTheListedFile) {
  ServeSignedCatalogue(CatalogueWith({listing_}));
  ServePatch(listing_, patch_);
  auto requests = RunAndExpectInstalled("patched");
  EXPECT_EQ(Requests(requests, PatchUrl(listing_)), 1);
  EXPECT_EQ(Requests(requests, UrlOf(B())), 0) << "the full file is not fetched";
  EXPECT_EQ(ComponentFetches(requests), 0);
  EXPECT_NE(RunLog().find("\n" + B().Key() + " : made from the patch " + PatchPath(listing_)),
            std::string::npos)
      << RunLog();
}

// Each way a patch can fail: refused as it arrives (its bytes, its listed
// hash or size), missing, or giving another file than the catalogue lists.
TEST_F(PatchUpdate, APatchThatFailsAnyCheckTakesTheFullFile) {
  const std::string damaged = [this] {
    std::string bytes = patch_;
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    return bytes;
  }();
  catalogue::PatchListing wrongHash = listing_;
  wrongHash.digest = DigestOf("another patch");
  catalogue::PatchListing wrongSize = listing_;
  wrongSize.size = patch_.size() - 1;
  // A genuine patch, listed with its own hash, to a file the catalogue does
  // not list.
  const std::string elsewhere =
      MakePatch(installed_.Find("b.dll")->bytes, NextBuildOf(B().bytes, "version three"));
  const catalogue::PatchListing toElsewhere = {listing_.key, listing_.base, elsewhere.size(),
                                               DigestOf(elsewhere)};
  const struct {
    const char* name;
    catalogue::PatchListing listed;
    std::string served;  // empty: none
    const char* reason;
  } cases[] = {
      {"bytes changed on the server", listing_, damaged, "patch digest mismatch"},
      {"listed with a wrong hash", wrongHash, patch_, "patch digest mismatch"},
      {"longer than listed", wrongSize, patch_, "bytes its catalogue entry lists"},
      {"not on the server", listing_, "", "was not fetched, or was refused"},
      {"gives another file", toElsewhere, elsewhere, "fails its size or CRC-32 check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearInstallation();
    ASSERT_TRUE(installed_.InstallInto(installDir_));
    InstallKey();
    for (const std::string& path : servedPatches_) ::DeleteFileA(path.c_str());
    servedPatches_.clear();
    ServeSignedCatalogue(CatalogueWith({c.listed}));
    if (!c.served.empty()) ServePatch(c.listed, c.served);
    auto requests = RunAndExpectInstalled(c.name);
    EXPECT_EQ(Requests(requests, PatchUrl(c.listed)), 1) << "a refused patch is not fetched again";
    EXPECT_EQ(Requests(requests, UrlOf(B())), 1);
    const std::string log = RunLog();
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_NE(log.find(B().Key() + " : the patch " + PatchPath(c.listed)), std::string::npos) << log;
    EXPECT_NE(log.find("the full file is fetched"), std::string::npos) << log;
  }
}

TEST_F(PatchUpdate, ABaseTheUserChangedOrRemovedTakesTheFullFile) {
  ServeSignedCatalogue(CatalogueWith({listing_}));
  ServePatch(listing_, patch_);
  const struct {
    const char* name;
    bool remove;
    const char* reason;
  } cases[] = {
      {"changed", false, "no listed patch applies to its installed copy"},
      {"removed", true, "its installed copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearInstallation();
    ASSERT_TRUE(installed_.InstallInto(installDir_));
    InstallKey();
    const std::string base = Installed(installed_.Find("b.dll")->InstalledPath());
    if (c.remove)
      ASSERT_TRUE(::DeleteFileA(base.c_str()));
    else
      ASSERT_TRUE(WriteFileBytes(base, NextBuildOf(ReadFileBytes(base), "the user's own")));
    auto requests = RunAndExpectInstalled(c.name);
    EXPECT_EQ(PatchFetches(requests), 0);
    EXPECT_EQ(Requests(requests, UrlOf(B())), 1);
    EXPECT_NE(RunLog().find(B().Key() + " : " + c.reason), std::string::npos) << RunLog();
    if (c.remove) {
      EXPECT_NE(RunLog().find("cannot be read"), std::string::npos) << RunLog();
    }
  }
}

TEST_F(PatchUpdate, AnUnsignedCatalogueUsesNoPatch) {
  RemoveKey();
  // The same listing in a catalogue served without a signature.
  ASSERT_TRUE(WriteFileBytes(Served("versions.in_"),
                             CompressedFile("versions.ini", CatalogueWith({listing_}))));
  ::DeleteFileA(Served("versions.sig").c_str());
  ServePatch(listing_, patch_);
  auto requests = RunAndExpectInstalled("unsigned");
  EXPECT_EQ(Requests(requests, "/versions.sig"), 0);
  EXPECT_EQ(PatchFetches(requests), 0);
  EXPECT_EQ(Requests(requests, UrlOf(B())), 1);
}

// A signed section with one malformed line is not half trusted: no patch
// of it is used, and the log says why.
TEST_F(PatchUpdate, AMalformedPatchSectionUsesNoPatch) {
  ServeSignedCatalogue(CatalogueWith({listing_}) + "2=not a listing\r\n");
  ServePatch(listing_, patch_);
  auto requests = RunAndExpectInstalled("malformed");
  EXPECT_EQ(PatchFetches(requests), 0);
  EXPECT_EQ(Requests(requests, UrlOf(B())), 1);
  EXPECT_NE(RunLog().find("no patch used, the [Patches] section is unusable"), std::string::npos)
      << RunLog();
}

// A step stopped at another file leaves the patched file unmade: the
// installation keeps its catalogue line and its copy, and the next run
// patches it.
TEST_F(PatchUpdate, AStopBeforeThePatchIsAppliedKeepsTheInstalledFile) {
  PackageFile newA = *next_.Find("a.dll");
  newA.bytes = SampleBytes("a, version two", newA.bytes.size());
  newA.version = "1.0.0.2";
  next_.Put(newA);
  Package damaged = next_;
  damaged.DamageOnServer("a.dll");
  Publish(damaged);
  ServeSignedCatalogue(CatalogueWith({listing_}));
  ServePatch(listing_, patch_);

  ClientDriver driver;
  driver.On(kRefusedTitle, ClientDriver::Click(IDC_LOCAL_INSTALL));  // "Stop" in the download
  RunClient(driver);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kRefusedTitle), 1) << driver.Transcript();
  const std::string installedCatalogue = WriteTemp(installed_.CatalogueText());
  for (const char* name : {"a.dll", "b.dll"}) {
    const PackageFile& file = *installed_.Find(name);
    EXPECT_EQ(catalogue::GetCatalogueValue("Install_", file.Key(), Installed("versions.ini")),
              catalogue::GetCatalogueValue("Install_", file.Key(), installedCatalogue))
        << name;
    EXPECT_TRUE(ReadFileBytes(Installed(file.Key())) == installed_.Compressed(file)) << name;
    EXPECT_TRUE(ReadFileBytes(Installed(file.InstalledPath())) == file.bytes) << name;
  }

  Publish(next_);
  ServeSignedCatalogue(CatalogueWith({listing_}));
  auto requests = RunAndExpectInstalled("after the stop");
  EXPECT_EQ(Requests(requests, PatchUrl(listing_)), 1);
  EXPECT_EQ(Requests(requests, UrlOf(B())), 0);
}

// The served tree from a server inside the test, which sends the patch
// slowly enough for the bar to be read: the download's total is the patch's
// size, not the full file's.
TEST_F(PatchUpdate, TheDownloadCountsThePatchsBytes) {
  ServeSignedCatalogue(CatalogueWith({listing_}));
  ServePatch(listing_, patch_);
  const std::string patchUrl = PatchUrl(listing_);
  transfer_testing::LoopbackServer server([&](const std::string& path, int) {
    transfer_testing::Reply reply = ServedReply(path);
    if (path == patchUrl) {
      reply.pieceSize = 64;
      reply.pieceDelayMs = 100;
    }
    return reply;
  });
  SettingsGuard::Text("ServerName", server.Address());
  std::atomic<LRESULT> barRange{-1};
  ClientDriver driver;
  driver.WhenShown(kDownloadTitle, {PatchPath(listing_)}, [&barRange](HWND window) {
    barRange = ::SendMessageA(::GetDlgItem(window, IDC_PROGRESS_BAR), PBM_GETRANGE, FALSE, 0);
  });
  RunAndExpectInstalled("patched", driver);
  EXPECT_EQ(barRange, static_cast<LRESULT>(patch_.size()));
  EXPECT_LT(patch_.size(), next_.Compressed(B()).size());
}

// The served tree from a server inside the test, which cuts the patch's
// first answer short and answers a Range for the rest.
TEST_F(PatchUpdate, APatchCutShortIsContinued) {
  ServeSignedCatalogue(CatalogueWith({listing_}));
  ServePatch(listing_, patch_);
  const std::string patchUrl = PatchUrl(listing_);
  const size_t cut = patch_.size() * 9 / 10;
  std::mutex lock;
  std::vector<std::string> ranges;  // of the patch's requests, "-" for none
  transfer_testing::LoopbackServer server(
      [&](const std::string& path, const std::string& request, int) {
        transfer_testing::Reply reply = ServedReply(path);
        if (path != patchUrl) return reply;
        const std::string bytes = reply.body;
        constexpr const char* kRange = "\r\nRange: bytes=";
        const size_t at = request.find(kRange);
        const size_t from = at + std::strlen(kRange);
        std::lock_guard<std::mutex> guard(lock);
        ranges.push_back(at == std::string::npos ? "-"
                                                 : request.substr(from, request.find("\r\n", from) - from));
        if (ranges.size() == 1) {
          reply.announced = bytes.size();
          reply.body = bytes.substr(0, cut);
        } else if (at != std::string::npos) {
          const size_t first = std::stoul(ranges.back());
          reply.status = 206;
          reply.body = bytes.substr(first);
          reply.headers = "Content-Range: bytes " + std::to_string(first) + "-" +
                          std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size()) + "\r\n";
        }
        return reply;
      });
  SettingsGuard::Text("ServerName", server.Address());
  ClientDriver driver;
  RunClient(driver);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  EXPECT_EQ(driver.Count(kFailureTitle) + driver.Count(kRefusedTitle), 0) << driver.Transcript();
  ExpectInstalled(next_);
  const std::vector<std::string> paths = server.Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), UrlOf(B())), 0);
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(ranges, (std::vector<std::string>{"-", std::to_string(cut) + "-"}));
  EXPECT_NE(RunLog().find("made from the patch"), std::string::npos) << RunLog();
}

}  // namespace
}  // namespace update_run_testing
