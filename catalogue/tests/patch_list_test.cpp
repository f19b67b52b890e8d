// The patch section: written and read back, every kind of malformed line
// refused as a whole, and the patch's path on the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/patch_list.h"

namespace catalogue {
namespace {

const char* const kBaseHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* const kPatchHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Catalogue(const std::string& section) {
  return "[Root]\r\nversions.ini=NA;1;0;       0\r\n" + section +
         "[Install_]\r\nInstall_\\a.dl_=1;2;3;4\r\n";
}

std::vector<PatchListing> Read(const std::string& text, std::string& problem) {
  auto patches = CataloguePatches(CatalogueIndex::FromText(text), problem);
  return patches ? *patches : std::vector<PatchListing>{PatchListing{"<nothing>", {}, 0, {}}};
}

TEST(PatchList, WrittenLinesReadBack) {
  std::vector<PatchListing> written = {
      {"Install_\\a.dl_", *ParseDigestText(kBaseHex), 4711, *ParseDigestText(kPatchHex)},
      {"Install_\\a.dl_", *ParseDigestText(kPatchHex), 1, *ParseDigestText(kBaseHex)},
      {"Drivers_\\with,comma=and equals.sy_", *ParseDigestText(kBaseHex), 18446744073709551615ull,
       *ParseDigestText(kBaseHex)},
  };
  const std::string lines = PatchLines(written);
  EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
            std::string("1=") + kBaseHex + ",4711," + kPatchHex + ",Install_\\a.dl_\r\n");
  std::string problem;
  auto read = CataloguePatches(CatalogueIndex::FromText(Catalogue("[Patches]\r\n" + lines)), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_TRUE(problem.empty()) << problem;
  ASSERT_EQ(read->size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ((*read)[i].key, written[i].key) << i;
    EXPECT_EQ((*read)[i].base, written[i].base) << i;
    EXPECT_EQ((*read)[i].size, written[i].size) << i;
    EXPECT_EQ((*read)[i].digest, written[i].digest) << i;
  }
}

TEST(PatchList, AnAbsentSectionIsAnEmptyList) {
  // An empty section ends at its empty line; the line after a header always
  // belongs to it, so a header there would be a malformed line.
  for (const std::string& text : {Catalogue(""), Catalogue("[Patches]\r\n\r\n"), std::string()}) {
    std::string problem;
    auto read = CataloguePatches(CatalogueIndex::FromText(text), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_TRUE(read->empty());
    EXPECT_TRUE(problem.empty()) << problem;
  }
}

TEST(PatchList, TheSectionNameFoldsLikeAnyOther) {
  std::string problem;
  auto read = CataloguePatches(
      CatalogueIndex::FromText(Catalogue(std::string("[PATCHES]\r\n1=") + kBaseHex + ",9," + kPatchHex + ",k\r\n")),
      problem);
  ASSERT_TRUE(read) << problem;
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().size, 9u);
}

TEST(PatchList, AnyMalformedLineRefusesTheWholeSection) {
  const std::string base = kBaseHex, patch = kPatchHex;
  const std::string good = "1=" + base + ",10," + patch + ",Install_\\a.dl_\r\n";
  const struct {
    const char* name;
    std::string line;  // the second line of the section
  } cases[] = {
      {"number out of sequence", "3=" + base + ",10," + patch + ",b\r\n"},
      {"number repeated", "1=" + base + ",10," + patch + ",b\r\n"},
      {"number with a leading zero", "02=" + base + ",10," + patch + ",b\r\n"},
      {"no number", "=" + base + ",10," + patch + ",b\r\n"},
      {"no equals sign", "2\r\n"},
      {"empty key", "2=" + base + ",10," + patch + ",\r\n"},
      {"no key field", "2=" + base + ",10," + patch + "\r\n"},
      {"short base digest", "2=" + base.substr(1) + ",10," + patch + ",b\r\n"},
      {"base not hexadecimal", "2=" + std::string(64, 'g') + ",10," + patch + ",b\r\n"},
      {"blank before the size", "2=" + base + ", 10," + patch + ",b\r\n"},
      {"size zero", "2=" + base + ",0," + patch + ",b\r\n"},
      {"size negative", "2=" + base + ",-10," + patch + ",b\r\n"},
      {"size with leading zero", "2=" + base + ",010," + patch + ",b\r\n"},
      {"size too large", "2=" + base + ",18446744073709551616," + patch + ",b\r\n"},
      {"size empty", "2=" + base + ",," + patch + ",b\r\n"},
      {"patch digest long", "2=" + base + ",10," + patch + "0,b\r\n"},
      {"fields swapped", "2=" + base + "," + patch + ",10,b\r\n"},
      {"key and base twice, in another case", "2=" + base + ",11," + patch + ",INSTALL_\\A.DL_\r\n"},
  };
  for (const auto& c : cases) {
    std::string problem;
    std::vector<PatchListing> read = Read(Catalogue("[Patches]\r\n" + good + c.line), problem);
    ASSERT_EQ(read.size(), 1u) << c.name;
    EXPECT_EQ(read.front().key, "<nothing>") << c.name;
    EXPECT_FALSE(problem.empty()) << c.name;
  }
}

TEST(PatchList, OneKeyMayHavePatchesFromSeveralBases) {
  const std::string lines = std::string("1=") + kBaseHex + ",10," + kPatchHex + ",a\r\n2=" + kPatchHex +
                            ",12," + kBaseHex + ",a\r\n";
  std::string problem;
  auto read = CataloguePatches(CatalogueIndex::FromText(Catalogue("[Patches]\r\n" + lines)), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->size(), 2u);
}

TEST(PatchList, ServerPathIsNamedByThePatchDigest) {
  PatchListing listing{"Install_\\a.dl_", *ParseDigestText(kBaseHex), 10, *ParseDigestText(kPatchHex)};
  EXPECT_EQ(PatchServerPath(listing), std::string("patches/") + kPatchHex + ".pat");
}

}  // namespace
}  // namespace catalogue
