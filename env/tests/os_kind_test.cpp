#include "env/os_kind.h"

#include <gtest/gtest.h>

#include "env/tests/machine_value.h"

namespace {

TEST(DetectOsKind, FromTheSystemIdentityValues) {
  MachineValue versionNumber(kWindowsKey, "VersionNumber");
  MachineValue currentVersion(kNtKey, "CurrentVersion");
  struct Case {
    std::optional<std::string> versionNumber, currentVersion;
    env::OsKind expected;
  } cases[] = {
      {"4.10.2222", "4.0", env::Win95},  // VersionNumber decides first
      {std::nullopt, "4.0", env::WinNT},
      {std::nullopt, "5.0", env::NtAfter4},
      {std::nullopt, "6.1", env::NtAfter4},
      {std::nullopt, std::nullopt, env::NtAfter4},
      {"", "4.0", env::WinNT},  // an empty VersionNumber counts as absent
  };
  for (const Case& c : cases) {
    versionNumber.Set(c.versionNumber);
    currentVersion.Set(c.currentVersion);
    EXPECT_EQ(env::DetectOsKind(""), c.expected)
        << c.versionNumber.value_or("-") << " " << c.currentVersion.value_or("-");
  }
}

// The help and the scheduler follow this: XP keeps WinHelp and the work
// item, Vista and later get the HTML help and the 2.0 task.
TEST(IsVistaOrLater, FromTheNtVersion) {
  MachineValue currentVersion(kNtKey, "CurrentVersion");
  struct Case {
    std::optional<std::string> currentVersion;
    bool expected;
  } cases[] = {
      {"4.0", false}, {"5.0", false}, {"5.1", false}, {"5.2", false},
      {"6.0", true},  {"6.1", true},  {"6.3", true},  {"10.0", true},
      {std::nullopt, false},  // Windows 95/98 have no such value
      {"", false},
  };
  for (const Case& c : cases) {
    currentVersion.Set(c.currentVersion);
    EXPECT_EQ(env::IsVistaOrLater(""), c.expected) << c.currentVersion.value_or("-");
  }
}

}  // namespace
