// The server object path of a file.
#include <gtest/gtest.h>

#include <string>

#include "testing/code_page.h"
#include "transfer/fetch_file.h"

namespace {

using namespace testing_support::shift_jis;

// Each row expects ObjectPath to put one slash in front and turn every backslash into a forward
// slash, leaving forward slashes and spaces as they are; the empty relative path becomes "/"
// alone.
TEST(ObjectPath, SlashThenThePathWithForwardSlashes) {
  const struct {
    const char* relative;
    const char* expected;
  } cases[] = {
      {"versions.in_", "/versions.in_"},
      {"directories.in_", "/directories.in_"},
      {"Install\\ENGLISH\\a.dl_", "/Install/ENGLISH/a.dl_"},
      {"a\\b\\c\\d.ex_", "/a/b/c/d.ex_"},
      {"already/forward.txt", "/already/forward.txt"},
      {"with space\\file name.bin", "/with space/file name.bin"},
      {"", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::ObjectPath(c.relative), c.expected);
}

// An empty subclass, so that TEST_F can run these cases on the code-page fixture.
class ObjectPathCodePage932 : public testing_support::CodePage932Test {};

// "表" (0x95 0x5C) and "ソ" (0x83 0x5C) reach the server whole.
TEST_F(ObjectPathCodePage932, SecondBytesStayAsTheyAre) {
  // A byte-wise backslash swap would turn the 0x5C second byte into '/' and split the character;
  // only the backslashes between names may change.
  EXPECT_EQ(transfer::ObjectPath("Install\\" + kHyou + ".dl_"), "/Install/" + kHyou + ".dl_");
  EXPECT_EQ(transfer::ObjectPath(kSo + "\\" + kHyou), "/" + kSo + "/" + kHyou);
}

}  // namespace
