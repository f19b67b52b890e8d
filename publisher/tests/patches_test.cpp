// Publications that keep their earlier versions and serve patches from
// them: each listed patch applied to its base gives the new expanded file,
// and compressed it gives exactly the file served; sizes and digests as
// listed; no patch for a file unchanged, none above the share, none without
// a signature; the history's rotation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "catalogue/catalogue_index.h"
#include "catalogue/patch_list.h"
#include "delta/delta.h"
#include "patches.h"
#include "server_tree.h"
#include "signing.h"
#include "szdd.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using publisher_testing::ReadText;
using publisher_testing::WriteText;

// Something like a program: calls and moves with addresses in them.
std::string ProgramLike(size_t count, uint32_t seed) {
  // Each 10-byte record holds a random address below 0x40000 as three little-endian bytes and a
  // zero. Versions therefore share most of their bytes, and the end is cut to count.
  std::mt19937 generator(seed);
  std::string bytes;
  while (bytes.size() < count) {
    const uint32_t address = generator() % 0x40000;
    const char call[] = {'\xE8', static_cast<char>(address), static_cast<char>(address >> 8),
                         static_cast<char>(address >> 16), 0, '\x8B', '\x45', '\x08', '\x89', '\xC1'};
    bytes.append(call, sizeof call);
  }
  bytes.resize(count);
  return bytes;
}

std::string Random(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, 0);
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string Edited(std::string bytes, uint32_t seed) {
  std::mt19937 generator(seed);
  for (int i = 0; i < 12; ++i) {
    // The string must not be empty, as positions are taken modulo its size, which grows with each
    // insertion.
    const size_t at = generator() % bytes.size();
    // Odd steps insert 1 to 30 bytes of 0x90, and even steps flip two bits of one byte. This gives
    // twelve small edits that a patch describes far more briefly than the file.
    if (i % 2)
      bytes.insert(at, std::string(1 + generator() % 30, '\x90'));
    else
      bytes[at] = static_cast<char>(bytes[at] ^ 0x21);
  }
  return bytes;
}

catalogue::Sha256Digest Digest(const std::string& bytes) {
  return publisher::Sha256(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Each test gets a fresh temporary root holding the source tree, the key pair and the server
// output. files_ mirrors the source so that results can be compared with it.
class Patches : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/publisher-patches-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable array.
    root_ = mkdtemp(pattern);
    std::string error;
    ASSERT_TRUE(publisher::MakeKeyPair(root_ / "maker.pem", root_ / "maker.key", error)) << error;
    Put("Install/app.exe", ProgramLike(120000, 1));
    Put("Install/ENGLISH/Sornet.dll", ProgramLike(60000, 2));
    Put("Install/readme.txt", std::string(4000, 'r') + "read me\r\n");
    Put("Install/random.bin", Random(30000, 3));
    Put("Plain/tool.exe", ProgramLike(50000, 5));  // served as it is
  }
  void TearDown() override { fs::remove_all(root_); }

  void Put(const std::string& relative, const std::string& bytes) {
    WriteText(root_ / "source" / relative, bytes);
    files_[relative] = bytes;
  }

  // kept sets how many earlier versions the history holds. Any warning counts as a failure, so
  // each publication is also checked to be free of warnings.
  publisher::PublishResult Publish(bool signed_ = true, unsigned kept = publisher::kDefaultKeptVersions) {
    publisher::PublishOptions options;
    options.source = root_ / "source";
    // Install_ is published compressed along with its language folders, and Plain is served as it
    // is.
    options.setsText = "[Install_]\r\nInstall_=\r\nInstall_\\$(LANGUAGE)=\r\n\r\n[Plain]\r\nPlain=\r\n";
    options.output = root_ / "server";
    options.catalogueTime = 133000000000000000ull;
    if (signed_) options.signingKey = root_ / "maker.pem";
    options.keptVersions = kept;
    auto result = publisher::Publish(options);
    EXPECT_TRUE(result.published) << (result.errors.empty() ? "" : result.errors[0]);
    for (const auto& warning : result.warnings) ADD_FAILURE() << warning;
    return result;
  }

  // The listings of the catalogue just published, by key.
  std::multimap<std::string, catalogue::PatchListing> Listed(const publisher::PublishResult& result) {
    std::string problem;
    auto listings = catalogue::CataloguePatches(catalogue::CatalogueIndex::FromText(result.catalogueText), problem);
    EXPECT_TRUE(listings) << problem;
    // A multimap, since a changed file can get one patch per kept base version.
    std::multimap<std::string, catalogue::PatchListing> byKey;
    for (auto& listing : listings.value_or(std::vector<catalogue::PatchListing>{}))
      byKey.emplace(listing.key, listing);
    return byKey;
  }

  // Applies the listed patch to `base` as the client would, and checks the
  // result against the new expanded file and the file served.
  void ExpectApplies(const catalogue::PatchListing& listing, const std::string& base, const std::string& relative,
                     const std::string& servedPath, char letter) {
    SCOPED_TRACE(listing.key);
    const fs::path patch = root_ / "server" / catalogue::PatchServerPath(listing);
    const std::string patchBytes = ReadText(patch);
    EXPECT_EQ(patchBytes.size(), listing.size);
    EXPECT_EQ(Digest(patchBytes), listing.digest);
    EXPECT_EQ(Digest(base), listing.base);
    // The patch is applied to a base file on disk.
    WriteText(root_ / "base", base);
    std::string problem;
    ASSERT_TRUE(delta::ApplyPatchFile((root_ / "base").string(), patch.string(), (root_ / "out").string(), problem))
        << problem;
    const std::string out = ReadText(root_ / "out");
    EXPECT_TRUE(out == files_[relative]);
    // Compressing the patched file with the same missing letter must give the served file byte for
    // byte, which needs the compressor to give the same output every time.
    const auto packed = szdd::Compress(std::vector<uint8_t>(out.begin(), out.end()), letter);
    EXPECT_TRUE(std::string(packed.begin(), packed.end()) == ReadText(root_ / "server" / servedPath));
  }

  fs::path root_;
  std::map<std::string, std::string> files_;
};

TEST_F(Patches, EachChangedFileGetsAPatchFromEachKeptVersion) {
  const auto first = files_;
  auto result = Publish();
  // A first publication has nothing to patch from.
  EXPECT_TRUE(Listed(result).empty());
  EXPECT_EQ(result.catalogueText.find("[Patches]"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "server/patches"));
  // The history holds the expanded file under its compressed name.
  EXPECT_TRUE(ReadText(root_ / "server.history/1/Install_/app.ex_") == first.at("Install/app.exe"));

  Put("Install/app.exe", Edited(first.at("Install/app.exe"), 10));
  Put("Install/ENGLISH/Sornet.dll", Edited(first.at("Install/ENGLISH/Sornet.dll"), 11));
  // Unrelated random bytes: a patch would be as large as the file, so none is listed.
  Put("Install/random.bin", Random(30000, 4));  // a patch as large as the file: left out
  const auto second = files_;
  result = Publish();
  auto listed = Listed(result);
  ASSERT_EQ(listed.size(), 2u);
  ASSERT_EQ(listed.count("Install_\\app.ex_"), 1u);
  ASSERT_EQ(listed.count("Install_\\ENGLISH\\Sornet.dl_"), 1u);
  EXPECT_EQ(result.patchCount, 2u);
  ExpectApplies(listed.find("Install_\\app.ex_")->second, first.at("Install/app.exe"), "Install/app.exe",
                "Install_/app.ex_", 'e');
  ExpectApplies(listed.find("Install_\\ENGLISH\\Sornet.dl_")->second, first.at("Install/ENGLISH/Sornet.dll"),
                "Install/ENGLISH/Sornet.dll", "Install_/ENGLISH/Sornet.dl_", 'l');
  // A patch for twelve small edits must be under a tenth of the compressed file.
  EXPECT_LT(listed.find("Install_\\app.ex_")->second.size, fs::file_size(root_ / "server/Install_/app.ex_") / 10);

  // The third: the program changes again; the plug-in is as in the second.
  Put("Install/app.exe", Edited(second.at("Install/app.exe"), 12));
  result = Publish();
  listed = Listed(result);
  // The program gets two bases, the first and second versions. The plug-in gets only the first,
  // since the second equals the current file. The readme never changed.
  EXPECT_EQ(listed.count("Install_\\app.ex_"), 2u);
  EXPECT_EQ(listed.count("Install_\\ENGLISH\\Sornet.dl_"), 1u);
  EXPECT_EQ(listed.count("Install_\\readme.tx_"), 0u);
  EXPECT_EQ(listed.count("Install_\\random.bi_"), 0u);
  for (auto [key, listing] : listed) {
    const std::string relative = key == "Install_\\app.ex_" ? "Install/app.exe" : "Install/ENGLISH/Sornet.dll";
    // The listing's base digest tells which earlier version it patches.
    const std::string& base = Digest(first.at(relative)) == listing.base ? first.at(relative) : second.at(relative);
    ExpectApplies(listing, base, relative, key == "Install_\\app.ex_" ? "Install_/app.ex_" : "Install_/ENGLISH/Sornet.dl_",
                  key == "Install_\\app.ex_" ? 'e' : 'l');
  }
  // Only the patches of this publication are served.
  size_t served = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "server/patches")) served += entry.is_regular_file();
  // Two program patches plus one plug-in patch; no patch from an earlier publication is left.
  EXPECT_EQ(served, 3u);
}

TEST_F(Patches, NoneWithoutASignature) {
  Publish(false);
  Put("Install/app.exe", Edited(files_.at("Install/app.exe"), 10));
  auto result = Publish(false);
  EXPECT_EQ(result.patchCount, 0u);
  EXPECT_EQ(result.catalogueText.find("[Patches]"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "server/patches"));
  // The history is kept all the same: a signed publication after them has
  // patches from both.
  Put("Install/app.exe", Edited(files_.at("Install/app.exe"), 11));
  // One patch from each of the two unsigned publications.
  EXPECT_EQ(Publish(true).patchCount, 2u);
}

TEST_F(Patches, NoneForAFileServedAsItIs) {
  Publish();
  Put("Plain/tool.exe", Edited(files_.at("Plain/tool.exe"), 10));
  auto result = Publish();
  EXPECT_EQ(result.patchCount, 0u);
  // Plain has no trailing underscore, so the file is served uncompressed and equal to the source.
  EXPECT_TRUE(ReadText(root_ / "server/Plain/tool.exe") == files_.at("Plain/tool.exe"));
}

TEST_F(Patches, NoneWhenNothingIsKept) {
  Publish(true, 0);
  Put("Install/app.exe", Edited(files_.at("Install/app.exe"), 10));
  EXPECT_EQ(Publish(true, 0).patchCount, 0u);
  // With nothing kept, no history folder is made.
  EXPECT_FALSE(fs::exists(root_ / "server.history"));
}

TEST_F(Patches, TheHistoryKeepsTheLastVersionsAndPublishingAgainPushesNoneOut) {
  std::vector<std::string> versions;
  for (uint32_t round = 0; round < 5; ++round) {
    Put("Install/app.exe", Edited(files_.at("Install/app.exe"), 20 + round));
    versions.push_back(files_.at("Install/app.exe"));
    Publish(true, 2);
    // Publishing unchanged files must not rotate the history, or both slots would end up holding
    // the same version.
    Publish(true, 2);  // the same files again
  }
  // Slot 1 holds the newest version and slot 2 the one before; with two kept, there is no third.
  EXPECT_TRUE(ReadText(root_ / "server.history/1/Install_/app.ex_") == versions[4]);
  EXPECT_TRUE(ReadText(root_ / "server.history/2/Install_/app.ex_") == versions[3]);
  EXPECT_FALSE(fs::exists(root_ / "server.history/3"));
  Put("Install/app.exe", Edited(files_.at("Install/app.exe"), 30));
  auto listed = Listed(Publish(true, 2));
  ASSERT_EQ(listed.count("Install_\\app.ex_"), 2u);
  std::set<catalogue::Sha256Digest> bases;
  for (auto [key, listing] : listed) bases.insert(listing.base);
  // The new publication patches from exactly the two kept versions.
  EXPECT_EQ(bases, (std::set<catalogue::Sha256Digest>{Digest(versions[3]), Digest(versions[4])}));
}

TEST_F(Patches, TheHistoryMustLieApart) {
  publisher::PublishOptions options;
  options.source = root_ / "source";
  options.setsText = "[Install_]\r\nInstall_=\r\n";
  options.output = root_ / "server";
  options.signingKey = root_ / "maker.pem";
  // A history inside the output, inside the source, or at the root that holds both must be
  // refused.
  for (const fs::path& history : {root_ / "server/history", root_ / "source/history", root_}) {
    options.history = history;
    auto result = publisher::Publish(options);
    EXPECT_FALSE(result.published) << history;
  }
}

}  // namespace
