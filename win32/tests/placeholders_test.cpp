#include "win32/placeholders.h"

#include <gtest/gtest.h>

namespace {

TEST(FillPlaceholders, TranslatedTextsWithStrayPercentSigns) {
  const struct {
    const char* text;
    std::initializer_list<std::string> values;
    const char* expected;
  } cases[] = {
      {"The user %s is unknown.", {"root"}, "The user root is unknown."},
      {"%s at %s", {"Monday", "7:05:30"}, "Monday at 7:05:30"},
      {"%s and %s", {"one"}, "one and "},               // a placeholder too many
      {"no placeholder", {"unused"}, "no placeholder"},  // a value too many
      {"100% sure, %d times", {"x"}, "100% sure, %d times"},  // stray signs stay
      {"ends with %", {}, "ends with %"},
      {"%% of %s", {"disk"}, "% of disk"},
      {"%s", {"a %s b %d"}, "a %s b %d"},  // a value is not read as a format
      {"", {"x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(win32::FillPlaceholders(c.text, c.values), c.expected);
  }
}

}  // namespace
