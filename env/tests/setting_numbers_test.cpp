/*
 * ScanDecimal reads text the way %d does: leading blanks skipped, a sign allowed, digits taken up
 * to the first other character, no range clamp. It returns the fallback when no digit starts the
 * text. DecimalValue does the same with 0 as the fallback.
 */
#include "env/setting_numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingNumbers, PortIsScannedLikePercentD) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"8080", 8080}, {"abc", 80},  {"", 80},        {" 3128", 3128},
      {"81x", 81},    {"-5", -5},   {"x81", 80},     {"65536", 65536},
  };
  for (const Case& c : cases) EXPECT_EQ(env::ScanDecimal(c.text, 80), c.expected) << c.text;
}

TEST(SettingNumbers, DecimalValueTakesLeadingDigitsOrZero) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"1", 1}, {"0", 0}, {"", 0}, {"NA", 0}, {"2027", 2027}, {"12abc", 12}, {"-3", -3}};
  for (const Case& c : cases) EXPECT_EQ(env::DecimalValue(c.text), c.expected) << c.text;
}

}  // namespace
