// The server object path of a file.
#include <gtest/gtest.h>

#include "transfer/fetch_file.h"

namespace {

TEST(ObjectPath, SlashThenThePathWithForwardSlashes) {
  const struct {
    const char* relative;
    const char* expected;
  } cases[] = {
      {"versions.in_", "/versions.in_"},
      {"directories.in_", "/directories.in_"},
      {"drivers\\printer.dl_", "/drivers/printer.dl_"},
      {"a\\b\\c\\d.ex_", "/a/b/c/d.ex_"},
      {"already/forward.txt", "/already/forward.txt"},
      {"with space\\file name.bin", "/with space/file name.bin"},
      {"", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::ObjectPath(c.relative), c.expected);
}

}  // namespace
