/*
 * Checks that CatalogueIndex, built once from the whole text, answers value, section-line and key
 * queries the same way as the literal line scanners. Small helpers run each reader over the same
 * text and turn the results into owned strings, so one expectation can compare both. Table cases
 * pin each quirk of the format. A randomized test then feeds catalogues from CatalogueGenerator to
 * both readers, over many seeds and with section and key names in varied case.
 */
#include "catalogue/catalogue_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_scan.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/tests/catalogue_generator.h"

namespace catalogue {
namespace {

std::optional<std::string> ScanValue(const std::string& text, const std::string& section,
                                     const std::string& key) {
  // A fresh source and reader are made on each call, so each lookup scans the text from its first
  // byte.
  TextByteSource source(text);
  CatalogueLineReader reader(source);
  return ScanForValue(reader, section, key);
}

std::optional<std::vector<std::string>> ScanLines(const std::string& text,
                                                  const std::string& section) {
  TextByteSource source(text);
  CatalogueLineReader reader(source);
  std::vector<std::string> lines;
  // A false return means no matching header was found. That becomes nullopt, which stays distinct
  // from a section that was found but is empty.
  if (!ScanSectionLines(reader, section, lines)) return std::nullopt;
  return lines;
}

std::optional<std::string> IndexValue(const CatalogueIndex& index, const std::string& section,
                                      const std::string& key) {
  auto value = index.Value(section, key);
  if (!value) return std::nullopt;
  // Copied into an owned string so the result compares directly with ScanValue's.
  return std::string(*value);
}

std::optional<std::vector<std::string>> IndexLines(const CatalogueIndex& index,
                                                   const std::string& section) {
  std::vector<std::string_view> views;
  if (!index.SectionLines(section, views)) return std::nullopt;
  // The views point into the index's text. They are copied because callers pass a temporary index
  // that ends with the full expression.
  return std::vector<std::string>(views.begin(), views.end());
}

// The quirks of the format, each with the answer both readers must give.
TEST(CatalogueLookup, ValueLookupRules) {
  // Each case is checked against both readers. For example, "first match wins" shows that when two
  // keys fold to the same letters, the earlier line gives the answer.
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"header case ignored", "[INSTALL]\na=1\n", "install", "a", "1"},
      {"key case ignored", "[s]\nInstall\\A.DLL=1\n", "s", "install\\a.dll", "1"},
      {"blank before header", " [s]\na=1\n", "s", "a", std::nullopt},
      {"blank after header", "[s] \na=1\n", "s", "a", std::nullopt},
      {"header after header belongs to the first", "[A]\n[B]\nx=1\n", "A", "x", "1"},
      {"... and the line after B belongs to B", "[A]\n[B]\nx=1\n", "B", "x", "1"},
      {"a header line ends the section", "[A]\na=1\n[B]\nx=1\n", "A", "x", std::nullopt},
      {"empty line does not end it", "[A]\na=1\n\nx=2\n", "A", "x", "2"},
      {"repeated section searched", "[A]\na=1\n[B]\nb=1\n[a]\nx=3\n", "A", "x", "3"},
      {"first match wins", "[A]\nx=1\nX=2\n", "A", "x", "1"},
      {"first occurrence first", "[A]\nx=1\n[A]\nx=2\n", "A", "x", "1"},
      {"value keeps its =", "[A]\nx=a=b\n", "A", "x", "a=b"},
      {"no trimming", "[A]\nx =1\n", "A", "x", std::nullopt},
      {"comment is a key", "[A]\n;x=1\n", "A", ";x", "1"},
      {"line without = has the empty key", "[A]\nfoo\n", "A", "", ""},
      {"bracket line after the first ends it", "[A]\na=1\n[junk\nx=1\n", "A", "x", std::nullopt},
      {"first line may begin with [", "[A]\n[x=1\n", "A", "[x", "1"},
      {"header as its own first line", "[A]\n[A]\n[A]\nx=1\n", "A", "x", "1"},
      {"CR LF file", "[A]\r\nx=1\r\n", "A", "x", "1"},
      {"last line without line end", "[A]\nx=1", "A", "x", "1"},
      {"section missing", "[A]\nx=1\n", "B", "x", std::nullopt},
      {"header at the very end", "x=1\n[A]", "A", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScanValue(c.text, c.section, c.key), c.value) << c.name;
    EXPECT_EQ(IndexValue(CatalogueIndex::FromText(c.text), c.section, c.key), c.value) << c.name;
  }
}

TEST(CatalogueLookup, ListReaderRules) {
  using Lines = std::vector<std::string>;
  // Unlike value lookup, the list readers read only the first occurrence of a section. The first
  // line after the header is always taken, even when empty or bracketed, and a later empty line or
  // bracket line ends the list.
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    std::optional<Lines> lines;
  } cases[] = {
      {"empty first line kept, then stop", "[A]\n\nx=1\n", "A", Lines{""}},
      {"header after header is a line", "[A]\n[B]\nx=1\n\ny=2\n", "A", Lines{"[B]", "x=1"}},
      {"only the first occurrence", "[A]\na=1\n[A]\nb=1\n", "A", Lines{"a=1"}},
      {"bracket line ends it", "[A]\na=1\n[x\nb=1\n", "A", Lines{"a=1"}},
      {"header at the end: found and empty", "a=1\n[A]", "A", Lines{}},
      {"case ignored", "[a]\nk=v\n", "A", Lines{"k=v"}},
      {"missing", "[a]\nk=v\n", "B", std::nullopt},
      {"every line is tested as a header", "[B]\n[A]\nk=v\n", "A", Lines{"k=v"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScanLines(c.text, c.section), c.lines) << c.name;
    EXPECT_EQ(IndexLines(CatalogueIndex::FromText(c.text), c.section), c.lines) << c.name;
  }
}

TEST(CatalogueLookup, KeysInReverseFileOrder) {
  TextList keys{"old"};
  // Keys are put in front of what the list already held, in reverse file order. The line "c" has
  // no "=" and so contributes the empty key.
  ASSERT_TRUE(CatalogueIndex::FromText("[s]\na=1\nb=2\nc\n").SectionKeys("s", keys));
  EXPECT_EQ(keys, (TextList{"", "b", "a", "old"}));
}

TEST(CatalogueLookup, IndexAnswersAsTheLiteralReadersOnGeneratedCatalogues) {
  const std::vector<std::string> sections = {"install", "root", "drivers", "a", ""};
  const std::vector<std::string> keys = {"setup.exe", "a.dll", "b.dll", "readme.txt"};
  // Fixed seeds keep every mismatch reproducible, and each failure prints its seed.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    testing::CatalogueGenerator generate(seed);
    std::string text = generate.Catalogue(sections, keys);
    CatalogueIndex index = CatalogueIndex::FromText(text);
    for (const auto& section : sections) {
      for (int variant = 0; variant < 2; ++variant) {
        // The second variant asks with a randomly cased section name, so case folding is compared
        // too.
        std::string asked = variant ? generate.RandomCase(section) : section;
        ASSERT_EQ(IndexLines(index, asked), ScanLines(text, asked)) << "seed " << seed;
        for (const auto& key : keys) {
          std::string fullKey = generate.RandomCase(section + "\\" + key);
          ASSERT_EQ(IndexValue(index, asked, fullKey), ScanValue(text, asked, fullKey))
              << "seed " << seed << " " << asked << " " << fullKey;
        }
        // The empty key matches lines without "=", such as the generator's "no equals here" lines,
        // so both readers must agree on which of those comes first.
        ASSERT_EQ(IndexValue(index, asked, ""), ScanValue(text, asked, "")) << "seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace catalogue
