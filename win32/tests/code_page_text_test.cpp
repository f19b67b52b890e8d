// The case-fold and the separator search, with the lead bytes of code page
// 932 (Shift-JIS) given explicitly, so that they run in any code page.
#include "win32/code_page_text.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/shift_jis.h"

namespace win32 {
namespace {

using namespace testing_support::shift_jis;
const LeadBytes& kShiftJis = kLeadBytes;
const LeadBytes kSingleByte;

TEST(LeadBytes, FromTheSystemsRangeList) {
  // CPINFO::LeadByte for code page 932: two ranges, then a pair of zeros.
  const unsigned char list[12] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0, 0x20, 0x7F};
  LeadBytes lead = LeadBytes::FromRangeList(list, sizeof list);
  for (int byte = 0; byte < 256; ++byte) {
    bool expected = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    EXPECT_EQ(lead.IsLead(static_cast<char>(byte)), expected) << byte;
    EXPECT_EQ(kShiftJis.IsLead(static_cast<char>(byte)), expected) << byte;
  }
  // ASCII is never a lead byte, whatever a list says.
  LeadBytes wide = LeadBytes::FromRanges({{0x00, 0xFF}});
  EXPECT_FALSE(wide.IsLead('\\'));
  EXPECT_FALSE(wide.IsLead('A'));
  EXPECT_TRUE(wide.IsLead('\x80'));
  EXPECT_TRUE(wide.IsLead('\xFF'));
  // Single-byte code pages take the short ways.
  EXPECT_TRUE(kSingleByte.None());
  EXPECT_TRUE(LeadBytes::FromRanges({{0x20, 0x7F}}).None());
  EXPECT_FALSE(kShiftJis.None());
  EXPECT_FALSE(lead.None());
}

TEST(CodePageText, CharLength) {
  EXPECT_EQ(CharLength(kHyou, 0, kShiftJis), 2u);
  EXPECT_EQ(CharLength(kHyou, 0, kSingleByte), 1u);
  EXPECT_EQ(CharLength("a" + kHyou, 0, kShiftJis), 1u);
  EXPECT_EQ(CharLength("\x95", 0, kShiftJis), 1u);  // a lead byte at the end stands alone
}

TEST(CodePageText, FoldCaseLeavesDoubleByteCharactersAlone) {
  struct Case {
    std::string text, lower, upper;
  } cases[] = {
      {"Install\\A.DLL", "install\\a.dll", "INSTALL\\A.DLL"},
      {kA, kA, kA},
      {kDi, kDi, kDi},
      {kSe + kHo, kSe + kHo, kSe + kHo},
      {"X" + kA + "y" + kDi + "Z", "x" + kA + "y" + kDi + "z", "X" + kA + "Y" + kDi + "Z"},
      {kHyou + "a", kHyou + "a", kHyou + "A"},
      {"a\x95", "a\x95", "A\x95"},             // lone lead byte at the end
      {"\xC4\xE4", "\xC4\xE4", "\xC4\xE4"},   // no locale: only A-Z and a-z change
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldCase(c.text, kShiftJis), c.lower) << c.text;
    EXPECT_EQ(ToUpper(c.text, kShiftJis), c.upper) << c.text;
  }
  // In a single-byte code page the same bytes are letters.
  EXPECT_EQ(FoldCase(kA, kSingleByte), "\x83" "a");
  EXPECT_EQ(ToUpper(kDi, kSingleByte), "\x83" "A");
}

TEST(CodePageText, EqualsIgnoreCaseAgreesWithFoldCase) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"Install\\A.dll", "INSTALL\\a.DLL", true},
      {"Install\\" + kA + ".dll", "Install\\" + kDi + ".dll", false},  // two different files
      {kSe, kHo, false},
      {kA, kA, true},
      {"a" + kA, "A" + kA, true},
      {kHyou, "\x95" "|", false},
      {"ab", "abc", false},
      {"\x95", "\x95", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b, kShiftJis), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoreCase(c.b, c.a, kShiftJis), c.equal) << c.b << " / " << c.a;
    EXPECT_EQ(FoldCase(c.a, kShiftJis) == FoldCase(c.b, kShiftJis), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(EqualsIgnoreCase(kA, kDi, kSingleByte));
}

TEST(CodePageText, SeparatorSearchSkipsSecondBytes) {
  constexpr size_t npos = std::string::npos;
  struct Case {
    std::string text;
    size_t first, last;
  } cases[] = {
      {"C:\\a\\b", 2, 4},
      {"C:\\" + kHyou, 2, 2},
      {"C:\\" + kHyou + "\\x", 2, 5},
      {kHyou + kSo, npos, npos},
      {kHyou + "\\" + kSo, 2, 2},
      {"\x95", npos, npos},
      {"\\\x95", 0, 0},
      {"", npos, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindChar(c.text, kBackslash, 0, kShiftJis), c.first) << c.text;
    EXPECT_EQ(FindLastChar(c.text, kBackslash, kShiftJis), c.last) << c.text;
  }
  // A search from a later character start.
  EXPECT_EQ(FindChar("\\" + kHyou + "\\", kBackslash, 1, kShiftJis), 3u);
  // Any of several characters; "|" and "]" as second bytes are no match.
  EXPECT_EQ(FindChar("a" + kPo + "/b", kEitherSlash, 0, kShiftJis), 3u);
  EXPECT_EQ(FindChar(kPo + kZo, "|]", 0, kShiftJis), npos);
  EXPECT_EQ(FindChar(kPo, "|", 0, kSingleByte), 1u);
}

TEST(CodePageText, EndsWithChar) {
  EXPECT_TRUE(EndsWithChar("C:\\a\\", '\\', kShiftJis));
  EXPECT_FALSE(EndsWithChar("C:\\" + kHyou, '\\', kShiftJis));
  EXPECT_TRUE(EndsWithChar("C:\\" + kHyou + "\\", '\\', kShiftJis));
  EXPECT_TRUE(EndsWithChar("C:\\" + kHyou, '\\', kSingleByte));
  EXPECT_FALSE(EndsWithChar("[" + kZo, ']', kShiftJis));
  EXPECT_TRUE(EndsWithChar("[" + kZo + "]", ']', kShiftJis));
  EXPECT_FALSE(EndsWithChar("", '\\', kShiftJis));
}

}  // namespace
}  // namespace win32
