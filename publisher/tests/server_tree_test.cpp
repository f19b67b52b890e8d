// Publishes sample trees and reads them back as the client would: the
// compressed catalogues expanded by libmspack (an expander that is not
// ours), then read with the catalogue's own readers; every key checked
// against the file the server holds.
#include "server_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/crc32.h"
#include "sample_pe.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using publisher_testing::kSampleSets;
using publisher_testing::MspackExpand;
using publisher_testing::ReadText;
using publisher_testing::WriteText;

std::string Crc(const std::string& bytes) {
  return catalogue::FormatCrcText(~catalogue::Crc32Update(
      catalogue::kCrcInitial, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

std::string SampleBytes(const std::string& seed, size_t size) {
  std::string bytes;
  uint32_t state = 2166136261u;
  for (char c : seed) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  while (bytes.size() < size) {
    state = state * 1664525u + 1013904223u;
    bytes += (state >> 29) == 0 ? std::string("printer ") : std::string(1, static_cast<char>(state >> 24));
  }
  bytes.resize(size);
  return bytes;
}

const std::map<std::string, std::string> kOrigins = {
    {"Install_\\setup.ex_", "Install/setup.exe"},
    {"Install_\\README._", "Install/README"},
    {"Install_\\empty.da_", "Install/empty.dat"},
    {"Install_\\ENGLISH\\Sornet.dl_", "Install/ENGLISH/Sornet.dll"},
    {"Install_\\Drivers\\qvprn.in_", "Install/Drivers/qvprn.inf"},
    {"Install_\\Drivers\\Win95\\qvprn.dr_", "Install/Drivers/Win95/qvprn.drv"},
    {"Install_\\Drivers\\WinNT\\qvprn.sy_", "Install/Drivers/WinNT/qvprn.sys"}};

class PublishTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/publisher-test-XXXXXX";
    root_ = mkdtemp(pattern);
    source_ = root_ / "source";
    server_ = root_ / "server";
    const std::string pe(reinterpret_cast<const char*>(publisher_testing::SamplePe(0x00020000, 0x00030004).data()),
                         768);
    Add("Install/setup.exe", pe, 1700000000);
    Add("Install/README", SampleBytes("readme", 3000), 1700000100);
    Add("Install/empty.dat", "", 1700000200);
    Add("Install/ENGLISH/Sornet.dll", SampleBytes("sornet", 70000), 1700000300);
    Add("Install/Drivers/qvprn.inf", SampleBytes("inf", 700), 1700000350);
    Add("Install/Drivers/Win95/qvprn.drv", SampleBytes("drv95", 5000), 1700000400);
    Add("Install/Drivers/WinNT/qvprn.sys", SampleBytes("drvnt", 9000), 1700000500);
    WriteText(root_ / "sets.ini", kSampleSets);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Add(const std::string& relative, const std::string& bytes, int64_t unixTime) {
    WriteText(source_ / relative, bytes);
    files_[relative] = bytes;
    fs::last_write_time(source_ / relative,
                        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(unixTime))));
    times_[relative] = 116444736000000000ull + static_cast<uint64_t>(unixTime) * 10000000ull;
  }

  publisher::PublishResult Run(std::vector<std::string> languages = {"ENGLISH"}) {
    publisher::PublishOptions options;
    options.source = source_;
    options.setsText = ReadText(root_ / "sets.ini");
    options.languages = std::move(languages);
    options.output = server_;
    options.catalogueVersion = "2.0.0.0";
    options.catalogueTime = 133000000000000000ull;
    return publisher::Publish(options);
  }

  // The catalogue and directory map as the client gets them.
  void ExpandCatalogues() {
    catalogue_ = (root_ / "versions.ini").string();
    map_ = (root_ / "directories.ini").string();
    ASSERT_FALSE(MspackExpand(server_ / "versions.in_", catalogue_).empty());
    ASSERT_EQ(MspackExpand(server_ / "directories.in_", map_).find("[Install_]"), 0u);
  }

  catalogue::CatalogueEntry Entry(const std::string& section, const std::string& key) {
    auto value = catalogue::GetCatalogueValue(section, key, catalogue_);
    EXPECT_TRUE(value) << section << " " << key;
    return catalogue::CatalogueEntry(value.value_or(""));
  }

  fs::path root_, source_, server_;
  std::string catalogue_, map_;
  std::map<std::string, std::string> files_;
  std::map<std::string, uint64_t> times_;
};

TEST_F(PublishTree, EveryKeyDescribesTheFileTheServerHolds) {
  auto result = Run();
  ASSERT_TRUE(result.published) << (result.errors.empty() ? "" : result.errors[0]);
  ExpandCatalogues();

  catalogue::TextList directories;
  ASSERT_TRUE(catalogue::ReadDirectoryList("Install_", map_, "ENGLISH", directories));
  EXPECT_EQ(directories, (catalogue::TextList{"Install_", "Install_\\ENGLISH", "Install_\\Drivers",
                                              "Install_\\Drivers\\Win95",
                                              "Install_\\Drivers\\WinNT"}));
  size_t keysSeen = 0;
  for (const std::string& directory : directories) {
    catalogue::TextList keys;
    ASSERT_TRUE(catalogue::ReadSectionKeys(directory, catalogue_, keys)) << directory;
    for (const std::string& key : keys) {
      ++keysSeen;
      std::string path = key;
      for (char& c : path)
        if (c == '\\') c = '/';
      const std::string served = ReadText(server_ / path);
      catalogue::CatalogueEntry entry = Entry(directory, key);
      EXPECT_EQ(entry.Crc(), Crc(served)) << key;
      EXPECT_EQ(entry.Size(), static_cast<int64_t>(served.size())) << key;
      // The source file it came from.
      auto origin = kOrigins.find(key);
      ASSERT_NE(origin, kOrigins.end()) << key;
      const std::string& original = origin->second;
      EXPECT_EQ(MspackExpand(server_ / path, root_ / "expanded"), files_[original]) << key;
      EXPECT_EQ(entry.FileTime(), times_[original]) << key;
      EXPECT_EQ(entry.Version(), original == "Install/setup.exe" ? "2.0.3.4" : "NA") << key;
    }
  }
  EXPECT_EQ(keysSeen, result.fileCount - 3);  // the uncompressed "Install" section holds three more

  // Names as the client names them: "_" for the last letter, "._" without extension.
  EXPECT_TRUE(fs::exists(server_ / "Install_/setup.ex_"));
  EXPECT_TRUE(fs::exists(server_ / "Install_/README._"));
  EXPECT_TRUE(fs::exists(server_ / "Install_/ENGLISH/Sornet.dl_"));
  EXPECT_EQ(Entry("Install_", "Install_\\empty.da_").Size(), 14);  // header only
  // The uncompressed section serves the files as they are, with their times.
  catalogue::CatalogueEntry plain = Entry("Install", "Install\\setup.exe");
  EXPECT_EQ(plain.Crc(), Crc(files_["Install/setup.exe"]));
  EXPECT_EQ(plain.FileTime(), times_["Install/setup.exe"]);
  EXPECT_EQ(ReadText(server_ / "Install/setup.exe"), files_["Install/setup.exe"]);
}

TEST_F(PublishTree, RootEntriesStampTheCatalogueAndCheckTheDirectoryMap) {
  ASSERT_TRUE(Run().published);
  ExpandCatalogues();
  catalogue::CatalogueEntry stamp = Entry("Root", "versions.ini");
  EXPECT_EQ(stamp.Version(), "2.0.0.0");
  EXPECT_EQ(stamp.FileTime(), 133000000000000000ull);
  catalogue::CatalogueEntry map = Entry("Root", "directories.in_");
  EXPECT_EQ(map.Crc(), Crc(ReadText(server_ / "directories.in_")));
  EXPECT_EQ(map.Size(), static_cast<int64_t>(fs::file_size(server_ / "directories.in_")));
  EXPECT_EQ(ReadText(map_), kSampleSets);
}

TEST_F(PublishTree, SmallCataloguesArePaddedToWhatTheClientAccepts) {
  fs::remove_all(source_);
  Add("Install/a.txt", "a", 1700000000);
  ASSERT_TRUE(Run().published);
  EXPECT_GE(fs::file_size(server_ / "versions.in_"), publisher::kSmallestCatalogue);
  ExpandCatalogues();
  catalogue::TextList keys;
  ASSERT_TRUE(catalogue::ReadSectionKeys("Install_", catalogue_, keys));
  EXPECT_EQ(keys, (catalogue::TextList{"Install_\\a.tx_"}));
}

TEST_F(PublishTree, RepublishingReplacesTheWholeTree) {
  ASSERT_TRUE(Run().published);
  fs::remove(source_ / "Install/README");
  ASSERT_TRUE(Run().published);
  EXPECT_FALSE(fs::exists(server_ / "Install_/README._"));
  EXPECT_TRUE(fs::exists(server_ / "Install_/setup.ex_"));
  EXPECT_FALSE(fs::exists(server_.string() + ".publishing"));
  EXPECT_FALSE(fs::exists(server_.string() + ".previous"));
}

// Every refusal leaves the tree published before exactly as it was.
class RefusedPublication : public PublishTree {
 protected:
  void ExpectEarlierTreeKept(const publisher::PublishResult& result, const std::string& message) {
    EXPECT_FALSE(result.published);
    ASSERT_FALSE(result.errors.empty());
    EXPECT_NE(result.errors[0].find(message), std::string::npos) << result.errors[0];
    EXPECT_EQ(ReadText(server_ / "versions.in_"), earlierCatalogue_);
    EXPECT_TRUE(fs::exists(server_ / "Install_/README._"));
    EXPECT_FALSE(fs::exists(server_.string() + ".publishing"));
  }
  void SetUp() override {
    PublishTree::SetUp();
    ASSERT_TRUE(Run().published);
    earlierCatalogue_ = ReadText(server_ / "versions.in_");
  }
  std::string earlierCatalogue_;
};

TEST_F(RefusedPublication, MissingSourceFolder) {
  fs::remove_all(source_);
  ExpectEarlierTreeKept(Run(), "does not exist");
}

TEST_F(RefusedPublication, AFileThatCannotBeRead) {
  fs::create_symlink(root_ / "nowhere", source_ / "Install/broken.dll");
  ExpectEarlierTreeKept(Run(), "broken.dll");
}

TEST_F(RefusedPublication, AFileThatVanishesWhileBeingPublished) {
  // A folder standing where a file is read: opening it for reading fails.
  fs::create_directories(source_ / "Install/ENGLISH");
  if (geteuid() == 0) {
    // root reads any file; a file without rights stands for no one here.
    fs::create_symlink(source_ / "Install/nothing", source_ / "Install/dangling.dll");
    ExpectEarlierTreeKept(Run(), "dangling.dll");
  } else {
    fs::permissions(source_ / "Install/README", fs::perms::none);
    ExpectEarlierTreeKept(Run(), "cannot read");
    fs::permissions(source_ / "Install/README", fs::perms::owner_all);
  }
}

TEST_F(RefusedPublication, ANameTheClientWouldRefuse) {
  Add("Install/AUX.dll", "x", 1700000000);
  ExpectEarlierTreeKept(Run(), "AUX.dll");
}

TEST_F(RefusedPublication, OutputInsideTheSource) {
  publisher::PublishOptions options;
  options.source = source_;
  options.setsText = kSampleSets;
  options.output = source_ / "Install" / "server";
  auto result = publisher::Publish(options);
  EXPECT_FALSE(result.published);
  EXPECT_FALSE(fs::exists(source_ / "Install" / "server"));
  ExpectEarlierTreeKept(Run({"EN\\GLISH"}), "language");
}

TEST_F(RefusedPublication, AFolderOfOtherFilesIsNeverReplaced) {
  fs::path other = root_ / "documents";
  WriteText(other / "letter.txt", "keep me");
  publisher::PublishOptions options;
  options.source = source_;
  options.setsText = kSampleSets;
  options.output = other;
  auto result = publisher::Publish(options);
  EXPECT_FALSE(result.published);
  ASSERT_FALSE(result.errors.empty());
  EXPECT_NE(result.errors[0].find("not a published tree"), std::string::npos) << result.errors[0];
  EXPECT_EQ(ReadText(other / "letter.txt"), "keep me");
}

}  // namespace
