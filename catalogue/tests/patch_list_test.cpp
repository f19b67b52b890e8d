// The patch section: written and read back, every kind of malformed line
// refused as a whole, and the patch's path on the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/patch_list.h"
#include "catalogue/selection_plan.h"

namespace catalogue {
namespace {

// Two well-formed, distinct 64-digit hexadecimal texts, used as the base and patch digests in
// every test.
const char* const kBaseHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* const kPatchHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Places the given section between a Root section and an Install_ section, so the patch section is
// read among others. The section text must end with CRLF.
std::string Catalogue(const std::string& section) {
  return "[Root]\r\nversions.ini=NA;1;0;       0\r\n" + section +
         "[Install_]\r\nInstall_\\a.dl_=1;2;3;4\r\n";
}

// A refused section gives an empty optional. This maps it to a single "<nothing>" entry, so a
// refusal can't be mistaken for an empty list.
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
  // Lines are numbered from 1 and hold base, size, patch and key in that order. The key comes
  // last, so the third listing's commas and '=' survive the round trip.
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
    // The largest 64-bit size, 18446744073709551615, must read back unchanged.
    EXPECT_EQ((*read)[i].size, written[i].size) << i;
    EXPECT_EQ((*read)[i].digest, written[i].digest) << i;
  }
}

TEST(PatchList, AnAbsentSectionIsAnEmptyList) {
  // An empty section ends at its empty line; the line after a header always
  // belongs to it, so a header there would be a malformed line.
  for (const std::string& text : {Catalogue(""), Catalogue("[Patches]\r\n\r\n"), std::string()}) {
    // The no-text case is an empty string, which must also give an empty list with no problem
    // reported.
    std::string problem;
    auto read = CataloguePatches(CatalogueIndex::FromText(text), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_TRUE(read->empty());
    EXPECT_TRUE(problem.empty()) << problem;
  }
}

TEST(PatchList, TheSectionNameFoldsLikeAnyOther) {
  std::string problem;
  // The header is written [PATCHES] but is still found, so section names are matched without
  // regard to case.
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
    // The first line is valid, so a result holding it would mean the good line was kept. Any bad
    // second line must refuse the whole section and set problem.
    std::vector<PatchListing> read = Read(Catalogue("[Patches]\r\n" + good + c.line), problem);
    ASSERT_EQ(read.size(), 1u) << c.name;
    EXPECT_EQ(read.front().key, "<nothing>") << c.name;
    EXPECT_FALSE(problem.empty()) << c.name;
  }
}

TEST(PatchList, OneKeyMayHavePatchesFromSeveralBases) {
  // Key a appears twice, but with different bases, so neither line is a repeat.
  const std::string lines = std::string("1=") + kBaseHex + ",10," + kPatchHex + ",a\r\n2=" + kPatchHex +
                            ",12," + kBaseHex + ",a\r\n";
  std::string problem;
  auto read = CataloguePatches(CatalogueIndex::FromText(Catalogue("[Patches]\r\n" + lines)), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->size(), 2u);
}

TEST(PatchList, ServerPathIsNamedByThePatchDigest) {
  PatchListing listing{"Install_\\a.dl_", *ParseDigestText(kBaseHex), 10, *ParseDigestText(kPatchHex)};
  // The server path uses a forward slash and is named by the patch digest, not by the key.
  EXPECT_EQ(PatchServerPath(listing), std::string("patches/") + kPatchHex + ".pat");
}

// A client that does not know patches reads only the sections of its
// directory sets: the same server catalogue with a [Patches] section (at the
// end, where the publisher writes it, or between the sets) gives the same
// selection as without, to the byte.
TEST(PatchList, TheSelectionIgnoresTheSection) {
  // kPatchSection supplies the header name, so this test follows whatever name the reader expects.
  const std::string patches =
      "[" + std::string(kPatchSection) + "]\r\n" + PatchLines({{"Install_\\a.dl_", *ParseDigestText(kBaseHex), 10, *ParseDigestText(kPatchHex)},
                                      {"Install_\\b.ex_", *ParseDigestText(kPatchHex), 11, *ParseDigestText(kBaseHex)}});
  const std::string root = "[Root]\r\nversions.ini=NA;1;0;       0\r\n";
  const std::string install = "[Install_]\r\nInstall_\\a.dl_=2.0.0.0;2;300;      12\r\n"
                              "Install_\\b.ex_=1.5.0.0;2;400;      34\r\nInstall_\\c.tx_=NA;5;500;      56\r\n";
  const std::string drivers = "[Install_\\Drivers]\r\nInstall_\\Drivers\\d.sy_=3.0.0.0;3;600;      78\r\n";
  const std::string local = "[Install_]\r\nInstall_\\a.dl_=1.0.0.0;1;300;      11\r\n"
                            "Install_\\b.ex_=1.5.0.0;2;400;      34\r\nInstall_\\c.tx_=NA;4;500;      55\r\n";
  const TextList directories{"Install_", "Install_\\Drivers"};
  // Joins the merged text, the copy log, the byte total, the reported paths and the selected keys
  // into one string, so any difference in any output breaks the equality.
  auto plan = [&](const std::string& server) {
    TextList selected;
    int64_t total = 0;
    std::string reported;
    const CatalogueIndex serverIndex = CatalogueIndex::FromText(server);
    const CatalogueIndex localIndex = CatalogueIndex::FromText(local);
    SelectionOutput output = PlanSelection(serverIndex, &localIndex, directories, selected, total,
                                           [&](const std::string& path) { reported += path + ";"; });
    std::string text = output.mergedText + "|" + output.copyLogText + "|" + std::to_string(total) + "|" + reported;
    for (const std::string& key : selected) text += "|" + key;
    return text;
  };
  const std::string without = plan(root + install + drivers);
  // Checks that the baseline really selects a.dl_, so the comparisons below are not between two
  // empty plans.
  EXPECT_NE(without.find("Install_\\a.dl_"), std::string::npos) << without;
  EXPECT_EQ(plan(root + install + drivers + patches), without);
  EXPECT_EQ(plan(root + install + patches + drivers), without);
  // The section is placed after both sets, between them, and before them.
  EXPECT_EQ(plan(root + patches + install + drivers), without);
}

}  // namespace
}  // namespace catalogue
