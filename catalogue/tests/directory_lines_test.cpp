/*
 * Tests two ways a directory-map line becomes folder names. DirectoryListLine removes every '='
 * and replaces $(LANGUAGE) but leaves $(OS) as written. ExpandDirectoryLine also replaces $(OS)
 * and, for lines starting with the exact text "Drivers", gives one entry per system name in a
 * fixed order. Macro names and the "Drivers" prefix are both case-sensitive.
 */
#include "catalogue/catalogue_reader.h"
#include "catalogue/directory_map.h"

#include <gtest/gtest.h>

#include <string>

namespace catalogue {
namespace {

TEST(DirectoryLines, ReadDirectoryListForm) {
  EXPECT_EQ(DirectoryListLine("Drivers\\$(LANGUAGE)=", "ENGLISH"), "Drivers\\ENGLISH");
  EXPECT_EQ(DirectoryListLine("Drivers\\$(OS)\\$(LANGUAGE)", "ENGLISH"), "Drivers\\$(OS)\\ENGLISH");
  // Every '=' is removed, not only the last one: "a=b=" becomes "ab".
  EXPECT_EQ(DirectoryListLine("a=b=", "X"), "ab");
  EXPECT_EQ(DirectoryListLine("$(language)", "X"), "$(language)");  // macros are case-sensitive
}

// Only a line that starts with "Drivers" gets several entries, one per system. Any other line on
// NT gets just the first name, WinNT_2000, as the lower-case and plain cases show. A Drivers line
// without $(OS) is still repeated once per system, and an unknown kind expands $(OS) to an empty
// name.
TEST(DirectoryLines, ExpansionPerSystem) {
  const std::string driverLine = "Drivers\\$(OS)\\$(LANGUAGE)=";
  struct Case {
    const char* name;
    std::string line;
    env::OsKind kind;
    TextList expanded;
  } cases[] = {
      {"drivers on 95", driverLine, env::Win95, {"Drivers\\Win95\\ENGLISH"}},
      {"drivers on NT 4",
       driverLine,
       env::WinNT,
       {"Drivers\\WinNT_2000\\ENGLISH", "Drivers\\Win95\\ENGLISH", "Drivers\\WinNT\\ENGLISH"}},
      {"drivers on 2000",
       driverLine,
       env::NtAfter4,
       {"Drivers\\WinNT_2000\\ENGLISH", "Drivers\\Win95\\ENGLISH", "Drivers\\WinNT\\ENGLISH",
        "Drivers\\Win2000\\ENGLISH"}},
      {"drivers without $(OS) on NT 4",
       "Drivers\\Common",
       env::WinNT,
       {"Drivers\\Common", "Drivers\\Common", "Drivers\\Common"}},
      {"lower-case drivers not expanded", "drivers\\$(OS)", env::WinNT, {"drivers\\WinNT_2000"}},
      {"plain directory", "Install$(OS)=", env::NtAfter4, {"InstallWinNT_2000"}},
      {"unknown system: empty name, no drivers",
       "Drivers\\$(OS)",
       static_cast<env::OsKind>(7),
       {"Drivers\\"}},
  };
  for (const auto& c : cases) {
    TextList expanded;
    ExpandDirectoryLine(c.line, "ENGLISH", c.kind, expanded);
    EXPECT_EQ(expanded, c.expanded) << c.name;
  }
}

}  // namespace
}  // namespace catalogue
