/*
 * Tests the path-text helpers. AddTrailingBackslash adds one backslash unless the text already
 * ends in one or is empty. StripTrailing removes every trailing copy of the given character. Under
 * code page 932, the tests also check that a backslash byte ending a double-byte character is not
 * taken as a separator, and that ToUpper leaves such characters as they are.
 */
#include "env/path_text.h"

#include <gtest/gtest.h>

#include "testing/code_page.h"

namespace {

TEST(PathText, AddTrailingBackslash) {
  EXPECT_EQ(env::AddTrailingBackslash("C:\\A"), "C:\\A\\");
  EXPECT_EQ(env::AddTrailingBackslash("C:\\A\\"), "C:\\A\\");
  // Empty text stays empty rather than becoming a lone backslash.
  EXPECT_EQ(env::AddTrailingBackslash(""), "");
}

TEST(PathText, StripTrailingRemovesEveryTrailingOccurrence) {
  EXPECT_EQ(env::StripTrailing("C:\\A\\\\", '\\'), "C:\\A");
  EXPECT_EQ(env::StripTrailing("C:\\A", '\\'), "C:\\A");
  EXPECT_EQ(env::StripTrailing("\\\\", '\\'), "");
  EXPECT_EQ(env::StripTrailing("a b  ", ' '), "a b");
}

}  // namespace

namespace {

using namespace testing_support::shift_jis;

class PathTextCodePage932 : public testing_support::CodePage932Test {};

TEST_F(PathTextCodePage932, ABackslashInsideACharacterIsNoSeparator) {
  // In the second case only the two real separators are stripped. Stripping stops at the
  // character's own byte, so the character is left whole. AddTrailingBackslash sees a real one
  // already there and adds nothing.
  struct Case {
    std::string text, withBackslash, stripped;
  } cases[] = {
      {"C:\\" + kHyou, "C:\\" + kHyou + "\\", "C:\\" + kHyou},
      {"C:\\" + kHyou + "\\\\", "C:\\" + kHyou + "\\\\", "C:\\" + kHyou},
      {kSo + kHyou, kSo + kHyou + "\\", kSo + kHyou},
      {"C:\\a\\", "C:\\a\\", "C:\\a"},
      {"\\", "\\", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env::AddTrailingBackslash(c.text), c.withBackslash) << c.text;
    EXPECT_EQ(env::StripTrailing(c.text, '\\'), c.stripped) << c.text;
  }
}

// Only the single-byte letters are raised to upper case. The bytes of each double-byte character
// pass through unchanged, so kA + kSe comes back exactly as it went in.
TEST_F(PathTextCodePage932, UpperCaseKeepsEveryDoubleByteCharacter) {
  EXPECT_EQ(env::ToUpper("c:\\temp\\" + kDi + kHo + "x"), "C:\\TEMP\\" + kDi + kHo + "X");
  EXPECT_EQ(env::ToUpper(kA + kSe), kA + kSe);
}

}  // namespace
