// What the clean-up program accepts, decided on the text.
#include "deqvxtemp/folder_rules.h"

#include <gtest/gtest.h>

namespace {

using cleanup::FolderArgument;
using cleanup::MayEmpty;

// The folder is whatever follows the program's own path. That path matches in any case, quoted or
// not, or as the bare file name. An unquoted folder keeps its inner blanks but loses trailing
// ones. No argument, or an unclosed quote, yields the empty string.
TEST(CleanUpFolderArgument, AfterTheProgramsOwnPathEvenWithBlanks) {
  const std::string self = "C:\\Program Files\\Q\\install\\deqvxtemp.exe";
  struct Case {
    std::string line, expected;
  } cases[] = {
      {self + " C:\\TEMP\\DUVERUR\\qvx", "C:\\TEMP\\DUVERUR\\qvx"},
      {"c:\\program files\\q\\install\\DEQVXTEMP.EXE C:\\a b\\DUVERUR", "C:\\a b\\DUVERUR"},
      {"\"" + self + "\" \"C:\\a b\\DUVERUR\"", "C:\\a b\\DUVERUR"},
      {"deqvxtemp.exe   C:\\DUVERUR  ", "C:\\DUVERUR"},
      {"deqvxtemp.exe", ""},
      {self, ""},
      {"\"unclosed C:\\DUVERUR", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderArgument(c.line, self), c.expected) << c.line;
}

// Only a drive-letter path with a folder named DUVERUR (any case) below its root passes. Bare
// roots, doubled separators, "\\?\" prefixes, UNC shares and relative names fail.
TEST(CleanUpFolderRule, OnlyFoldersBelowARootWithDuverur) {
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"C:\\TEMP\\DUVERUR\\qvx", true},
      {"C:\\DUVERUR", true},
      {"c:\\users\\x\\temp\\duverur\\a", true},
      {"C:\\TEMP\\qvx", false},
      {"C:\\", false},
      {"C:", false},
      {"C:\\\\", false},
      {"\\\\?\\C:\\DUVERUR", false},
      {"\\\\server\\share\\DUVERUR", false},
      {"DUVERUR", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayEmpty(c.path), c.allowed) << c.path;
}

}  // namespace
