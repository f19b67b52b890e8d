#include <gtest/gtest.h>

#include <string>

#include "testing/code_page.h"
#include "transfer/fetch_file.h"

namespace {

using namespace testing_support::shift_jis;

TEST(ObjectPath, BackslashesBecomeSlashes) {
  EXPECT_EQ(transfer::ObjectPath("versions.in_"), "/versions.in_");
  EXPECT_EQ(transfer::ObjectPath("Install\\ENGLISH\\a.dl_"), "/Install/ENGLISH/a.dl_");
}

class ObjectPathCodePage932 : public testing_support::CodePage932Test {};

// "表" (0x95 0x5C) and "ソ" (0x83 0x5C) reach the server whole.
TEST_F(ObjectPathCodePage932, SecondBytesStayAsTheyAre) {
  EXPECT_EQ(transfer::ObjectPath("Install\\" + kHyou + ".dl_"), "/Install/" + kHyou + ".dl_");
  EXPECT_EQ(transfer::ObjectPath(kSo + "\\" + kHyou), "/" + kSo + "/" + kHyou);
}

}  // namespace
