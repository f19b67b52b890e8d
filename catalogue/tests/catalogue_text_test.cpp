/*
 * Tests the low-level text helpers: splitting a byte text into catalogue lines at several read
 * chunk sizes, recognising section headers, splitting a line into key and value, and the replace
 * and remove helpers.
 */
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catalogue {
namespace {

using Lines = std::vector<std::string>;

TEST(CatalogueLines, LineEnds) {
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"one empty line", "\n", {""}},
      {"last line without line feed", "a\nb", {"a", "b"}},
      {"CR before LF dropped", "a\r\nb\r\n", {"a", "b"}},
      {"only one CR dropped", "a\r\r\n", {"a\r"}},
      {"lone CR kept", "a\rb\n", {"a\rb"}},
      {"CR at the very end kept", "a\r", {"a\r"}},
      {"empty lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"NUL kept inside a line", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  // Chunks of 1, 2 and 3 bytes put a CR LF and other line ends across read boundaries. The
  // splitter must give the same lines as with the default chunk.
  for (const auto& c : cases)
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, CatalogueLineReader::kDefaultChunk})
      EXPECT_EQ(SplitCatalogueLines(c.text, chunk), c.lines) << c.name << ", chunk " << chunk;
}

TEST(CatalogueLines, LinesLongerThanTheReadChunk) {
  // 32 KB is the reader's chunk: put a CR LF across the boundary and a line
  // far longer than a chunk.
  std::string first(32 * 1024 - 1, 'x');
  std::string second(200 * 1024, 'y');
  // The first line is one byte short of a chunk, so its CR is the last byte of the first chunk and
  // its LF the first byte of the next. The CR must still be dropped.
  auto lines = SplitCatalogueLines(first + "\r\n" + second + "\r\nz");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], second);
  EXPECT_EQ(lines[2], "z");
}

TEST(CatalogueText, HeaderLines) {
  // A header is exactly "[" name "]" with nothing around it, and only ASCII letters fold in the
  // comparison. "[a]b]" shows that the name runs to the final "]".
  struct Case {
    const char* line;
    const char* section;
    bool header;
  } cases[] = {
      {"[Install]", "Install", true},
      {"[INSTALL]", "install", true},  // case does not matter
      {"[Install] ", "Install", false},  // nothing after "]"
      {" [Install]", "Install", false},  // nothing before "["
      {"[Install]=", "Install", false},
      {"[]", "", true},
      {"[", "", false},
      {"[a]b]", "a]b", true},
      {"[Inst\xC4ll]", "inst\xE4ll", false},  // only A to Z fold
  };
  for (const auto& c : cases) EXPECT_EQ(IsHeaderOf(c.line, c.section), c.header) << c.line;
}

TEST(CatalogueText, KeysAndValues) {
  // A line without "=" has an empty key and value. Otherwise the key is everything before the
  // first "=" and the value everything after it, untrimmed.
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {"a=1", "a", "1"},
      {"a = 1 ", "a ", " 1 "},  // nothing is trimmed
      {"a=b=c", "a", "b=c"},    // the value runs from the first "="
      {"no equals", "", ""},
      {"=v", "", "v"},
      {";comment=x", ";comment", "x"},  // no comment syntax
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyOf(c.line), c.key) << c.line;
    EXPECT_EQ(ValueOf(c.line), c.value) << c.line;
  }
}

TEST(CatalogueText, ReplaceAllDoesNotRescanWhatItInserted) {
  // The inserted "a$(X)" contains the pattern again, but the search resumes after each insertion,
  // so each original $(X) is replaced once. An empty pattern leaves the text unchanged.
  EXPECT_EQ(ReplaceAll("$(X)\\$(X)", "$(X)", "a$(X)"), "a$(X)\\a$(X)");
  EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
  EXPECT_EQ(RemoveAll("a=b==", '='), "ab");
}

}  // namespace
}  // namespace catalogue
