// The machine policy read through the registry: absent, set, out of range,
// not a number, and each timing value.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "schedule/policy/policy_names.h"
#include "schedule/policy/policy_reader.h"
#include "testing/scratch.h"
#include "win32/handles.h"

namespace {

namespace policy = schedule::policy;

// Deletes the policy key under Software\Policies before and after each case, so no case reads
// another case's values. It uses the same access flags as the reader. If the parent cannot be
// opened, nothing is done, and RegDeleteKeyA removes only a key that has no subkeys.
void ClearPolicy() {
  win32::RegKey parent;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Policies", 0,
                      policy::PolicyKeyAccess() | KEY_ALL_ACCESS, parent.put()) == ERROR_SUCCESS)
    ::RegDeleteKeyA(parent.get(), "QvxDrevon");
}

// A value as Group Policy writes it: a number, or (to break it) a text.
struct Stored {
  // When true, value is written as REG_DWORD and text is unused. When false, text is written as
  // REG_SZ instead, which lets a case store a number as text and expect it to be ignored.
  bool number;
  DWORD value;
  const char* text;
};

// Creates or opens the policy key and writes each entry in the map's key order. A failed ASSERT
// returns only from this helper, so the test body still goes on to read.
void WritePolicy(const std::map<std::string, Stored>& values) {
  win32::RegKey key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, policy::kPolicyKey, 0, nullptr, 0,
                              policy::PolicyKeyAccess() | KEY_SET_VALUE, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, stored] : values) {
    // The REG_SZ size counts the terminating zero: the text "1" is written as 2 bytes.
    if (stored.number) {
      ::RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&stored.value), sizeof stored.value);
    } else {
      ::RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(stored.text),
                       static_cast<DWORD>(std::strlen(stored.text) + 1));
    }
  }
}

// One row of the table. what labels failures, makeKey says whether the key is created at all,
// values go into it, and the rest is the expected result; ignored is how many stored values the
// reader threw out.
struct ReadCase {
  const char* what;
  bool makeKey;
  std::map<std::string, Stored> values;
  bool machine;
  std::optional<int> day, hour, minute, frequency;
  size_t ignored;
};

// SetUp and TearDown both clear the key, so a row that fails midway leaves nothing behind for the
// next row or suite.
class PolicyReader : public ::testing::TestWithParam<ReadCase> {
 protected:
  void SetUp() override { ClearPolicy(); }
  void TearDown() override { ClearPolicy(); }
};

TEST_P(PolicyReader, TheClientTakesWhatIsInRangeAndIgnoresTheRest) {
  const ReadCase& c = GetParam();
  // With makeKey false the key is never created (the "no key" row); an empty map still creates an
  // empty key (the "empty key" row).
  if (c.makeKey) WritePolicy(c.values);
  policy::MachinePolicy read = policy::ReadMachinePolicy();
  EXPECT_EQ(read.machineUpdates, c.machine) << c.what;
  EXPECT_EQ(read.day, c.day) << c.what;
  EXPECT_EQ(read.hour, c.hour) << c.what;
  EXPECT_EQ(read.minute, c.minute) << c.what;
  EXPECT_EQ(read.frequency, c.frequency) << c.what;
  EXPECT_EQ(read.ignored.size(), c.ignored) << c.what;
}

// An empty optional: the field the reader should leave unset.
const std::optional<int> kUnset;

// Each timing value is checked at its highest accepted value and one past it: day 6 and 7, hour 23
// and 24, minute 0 and 60, frequency 2 and 3. A rejected value leaves its field unset and adds one
// to ignored. MachineUpdates 0 reads as off without being ignored, while 2 or the text "1" is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Registry, PolicyReader,
    ::testing::Values(
        ReadCase{"no key", false, {}, false, kUnset, kUnset, kUnset, kUnset, 0},
        ReadCase{"empty key", true, {}, false, kUnset, kUnset, kUnset, kUnset, 0},
        ReadCase{"machine updates", true, {{"MachineUpdates", {true, 1, ""}}}, true, kUnset, kUnset, kUnset, kUnset, 0},
        ReadCase{"machine updates off", true, {{"MachineUpdates", {true, 0, ""}}}, false, kUnset, kUnset, kUnset, kUnset, 0},
        ReadCase{"machine updates 2", true, {{"MachineUpdates", {true, 2, ""}}}, false, kUnset, kUnset, kUnset, kUnset, 1},
        ReadCase{"machine updates as text", true, {{"MachineUpdates", {false, 0, "1"}}}, false, kUnset, kUnset, kUnset, kUnset, 1},
        ReadCase{"day", true, {{"UpdateDay", {true, 6, ""}}}, false, 6, kUnset, kUnset, kUnset, 0},
        ReadCase{"day 7", true, {{"UpdateDay", {true, 7, ""}}}, false, kUnset, kUnset, kUnset, kUnset, 1},
        ReadCase{"hour", true, {{"UpdateHour", {true, 23, ""}}}, false, kUnset, 23, kUnset, kUnset, 0},
        ReadCase{"hour 24", true, {{"UpdateHour", {true, 24, ""}}}, false, kUnset, kUnset, kUnset, kUnset, 1},
        ReadCase{"minute", true, {{"UpdateMinute", {true, 0, ""}}}, false, kUnset, kUnset, 0, kUnset, 0},
        ReadCase{"minute 60", true, {{"UpdateMinute", {true, 60, ""}}}, false, kUnset, kUnset, kUnset, kUnset, 1},
        ReadCase{"frequency", true, {{"UpdateFrequency", {true, 2, ""}}}, false, kUnset, kUnset, kUnset, 2, 0},
        ReadCase{"frequency 3", true, {{"UpdateFrequency", {true, 3, ""}}}, false, kUnset, kUnset, kUnset, kUnset, 1},
        ReadCase{"all", true,
                 {{"MachineUpdates", {true, 1, ""}}, {"UpdateDay", {true, 0, ""}},
                  {"UpdateHour", {true, 4, ""}}, {"UpdateMinute", {true, 45, ""}},
                  {"UpdateFrequency", {true, 1, ""}}},
                 true, 0, 4, 45, 1, 0}));

// PolicyKeyAccessFor(true) adds KEY_WOW64_64KEY to KEY_QUERY_VALUE. PolicyKeyAccess() here yields
// KEY_QUERY_VALUE alone, so the helpers above open the same view the reader does.
TEST(PolicyKey, UnderWow64TheSixtyFourBitViewIsReadWhereGroupPolicyWrites) {
  EXPECT_EQ(policy::PolicyKeyAccessFor(true), static_cast<REGSAM>(KEY_QUERY_VALUE | KEY_WOW64_64KEY));
  // Windows 2000 does not know the flag, 32-bit XP ignores it: left out.
  EXPECT_EQ(policy::PolicyKeyAccessFor(false), static_cast<REGSAM>(KEY_QUERY_VALUE));
  // This prefix is 32-bit Windows.
  EXPECT_EQ(policy::PolicyKeyAccess(), static_cast<REGSAM>(KEY_QUERY_VALUE));
}

}  // namespace
