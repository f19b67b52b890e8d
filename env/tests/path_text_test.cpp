#include "env/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathText, AddTrailingBackslash) {
  EXPECT_EQ(env::AddTrailingBackslash("C:\\A"), "C:\\A\\");
  EXPECT_EQ(env::AddTrailingBackslash("C:\\A\\"), "C:\\A\\");
  EXPECT_EQ(env::AddTrailingBackslash(""), "");
}

TEST(PathText, StripTrailingRemovesEveryTrailingOccurrence) {
  EXPECT_EQ(env::StripTrailing("C:\\A\\\\", '\\'), "C:\\A");
  EXPECT_EQ(env::StripTrailing("C:\\A", '\\'), "C:\\A");
  EXPECT_EQ(env::StripTrailing("\\\\", '\\'), "");
  EXPECT_EQ(env::StripTrailing("a b  ", ' '), "a b");
}

}  // namespace
