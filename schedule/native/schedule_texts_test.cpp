// The schedule's pure decisions: what the machine policy's values mean,
// which task names go when the schedule is registered, and when the set-up
// says that it is setting up the schedule for another account.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "schedule/console_account.h"
#include "schedule/policy/machine_policy.h"
#include "schedule/policy/policy_names.h"
#include "schedule/task_names.h"

namespace {

namespace policy = schedule::policy;
using policy::FoundValue;
using policy::MachinePolicy;

MachinePolicy Interpret(const std::map<std::string, FoundValue>& values) {
  // Adapts the map to the lookup InterpretPolicy takes: a name gives the found value, or nullopt
  // when the map lacks it.
  return policy::InterpretPolicy([&values](const char* name) -> std::optional<FoundValue> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  });
}

// One policy reading: a label, the values found by name, then the expected machine flag, the
// optional timing values (day, hour, minute, frequency) and how many values are ignored.
struct PolicyCase {
  const char* what;
  std::map<std::string, FoundValue> values;
  bool machine;
  std::optional<int> day, hour, minute, frequency;
  size_t ignored;
};

class Policy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(Policy, ValuesInRangeAreTakenAndOthersIgnored) {
  const PolicyCase& c = GetParam();
  MachinePolicy read = Interpret(c.values);
  EXPECT_EQ(read.machineUpdates, c.machine) << c.what;
  EXPECT_EQ(read.day, c.day) << c.what;
  EXPECT_EQ(read.hour, c.hour) << c.what;
  EXPECT_EQ(read.minute, c.minute) << c.what;
  EXPECT_EQ(read.frequency, c.frequency) << c.what;
  EXPECT_EQ(read.ignored.size(), c.ignored) << c.what;
}

// The empty optional, meaning "not set by the policy".
const std::optional<int> kNone;

// MachineUpdates takes only 0 or 1, so 2, or a value that is not a number, is ignored and counted.
// One past each range is ignored for all four timing values. The all-ones number lies above every
// range, so it is ignored too.
INSTANTIATE_TEST_SUITE_P(
    Values, Policy,
    ::testing::Values(
        PolicyCase{"nothing set", {}, false, kNone, kNone, kNone, kNone, 0},
        PolicyCase{"machine updates", {{"MachineUpdates", {true, 1}}}, true, kNone, kNone, kNone, kNone, 0},
        PolicyCase{"switched off", {{"MachineUpdates", {true, 0}}}, false, kNone, kNone, kNone, kNone, 0},
        PolicyCase{"machine 2", {{"MachineUpdates", {true, 2}}}, false, kNone, kNone, kNone, kNone, 1},
        PolicyCase{"a text", {{"MachineUpdates", {false, 0}}}, false, kNone, kNone, kNone, kNone, 1},
        PolicyCase{"every timing value",
                   {{"UpdateDay", {true, 6}}, {"UpdateHour", {true, 23}},
                    {"UpdateMinute", {true, 59}}, {"UpdateFrequency", {true, 2}}},
                   false, 6, 23, 59, 2, 0},
        PolicyCase{"lowest values",
                   {{"UpdateDay", {true, 0}}, {"UpdateHour", {true, 0}},
                    {"UpdateMinute", {true, 0}}, {"UpdateFrequency", {true, 0}}},
                   false, 0, 0, 0, 0, 0},
        PolicyCase{"one past each end",
                   {{"UpdateDay", {true, 7}}, {"UpdateHour", {true, 24}},
                    {"UpdateMinute", {true, 60}}, {"UpdateFrequency", {true, 3}}},
                   false, kNone, kNone, kNone, kNone, 4},
        PolicyCase{"a negative number as stored", {{"UpdateHour", {true, 0xFFFFFFFFu}}},
                   false, kNone, kNone, kNone, kNone, 1}));

// Pins the log text: "name = number" for a number out of range and "(not a number)" otherwise,
// with UpdateDay listed before UpdateHour.
TEST(Policy, AnIgnoredValueIsNamedForTheLog) {
  MachinePolicy read = Interpret({{"UpdateHour", {true, 24}}, {"UpdateDay", {false, 0}}});
  ASSERT_EQ(read.ignored.size(), 2u);
  EXPECT_EQ(read.ignored[0], "UpdateDay = (not a number)");
  EXPECT_EQ(read.ignored[1], "UpdateHour = 24");
}

// The policy applied, the timing expected afterwards, and what ApplyPolicy must return.
struct OverrideCase {
  MachinePolicy policy;
  policy::Timing expected;
  bool changed;
};

class Override : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(Override, EachSetValueReplacesTheChosenOne) {
  policy::Timing timing{1, 3, 9, 30};  // every four weeks, Wednesday 09:30
  // ApplyPolicy returns true only when at least one set value differs from the chosen one.
  EXPECT_EQ(policy::ApplyPolicy(GetParam().policy, timing), GetParam().changed);
  EXPECT_EQ(timing.frequency, GetParam().expected.frequency);
  EXPECT_EQ(timing.day, GetParam().expected.day);
  EXPECT_EQ(timing.hour, GetParam().expected.hour);
  EXPECT_EQ(timing.minute, GetParam().expected.minute);
}

// Arguments follow Timing's field order (frequency, day, hour, minute), unlike PolicyCase's order.
MachinePolicy With(std::optional<int> frequency, std::optional<int> day, std::optional<int> hour,
                   std::optional<int> minute) {
  MachinePolicy p;
  p.frequency = frequency;
  p.day = day;
  p.hour = hour;
  p.minute = minute;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Values, Override,
    ::testing::Values(OverrideCase{With(kNone, kNone, kNone, kNone), {1, 3, 9, 30}, false},
                      OverrideCase{With(0, kNone, kNone, kNone), {0, 3, 9, 30}, true},
                      OverrideCase{With(kNone, 5, kNone, kNone), {1, 5, 9, 30}, true},
                      OverrideCase{With(kNone, kNone, 22, kNone), {1, 3, 22, 30}, true},
                      OverrideCase{With(kNone, kNone, kNone, 0), {1, 3, 9, 0}, true},
                      // The same values as chosen: nothing to say.
                      OverrideCase{With(1, 3, 9, 30), {1, 3, 9, 30}, false},
                      OverrideCase{With(2, 0, 4, 15), {2, 0, 4, 15}, true}));

// The task name must not come from a translated text; the machine task needs a name of its own.
TEST(TaskNames, FixedNamesAreNotTranslated) {
  EXPECT_EQ(std::wstring(schedule::kTaskName), L"Cadrelle Update");
  EXPECT_NE(std::wstring(schedule::kMachineTaskName), std::wstring(schedule::kTaskName));
}

struct NamesCase {
  const wchar_t* registered;
  std::vector<std::wstring> earlier;
  std::vector<std::wstring> expected;
};

class Names : public ::testing::TestWithParam<NamesCase> {};

// From the cases: the other fixed name always comes first, and earlier names are dropped when they
// equal the registered name, are empty or repeat one already listed. In the second case the
// interactive name appears once although it is both the other fixed name and an earlier name.
TEST_P(Names, EveryOtherNameOfOursGoesOnceAndTheRegisteredOneStays) {
  EXPECT_EQ(schedule::NamesToRemove(GetParam().registered, GetParam().earlier), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(
        // The three shipped languages: English had the fixed name already.
        NamesCase{L"Cadrelle Update",
                  {L"Cadrelle Update", L"Mise \u00e0 jour Cadrelle", L"Cadrelle-Aktualisierung"},
                  {L"Cadrelle Machine Update", L"Mise \u00e0 jour Cadrelle", L"Cadrelle-Aktualisierung"}},
        NamesCase{L"Cadrelle Machine Update",
                  {L"Cadrelle Update", L"Cadrelle-Aktualisierung"},
                  {L"Cadrelle Update", L"Cadrelle-Aktualisierung"}},
        // A library without the text, and the same text twice.
        NamesCase{L"Cadrelle Update",
                  {L"", L"Cadrelle-Aktualisierung", L"Cadrelle-Aktualisierung"},
                  {L"Cadrelle Machine Update", L"Cadrelle-Aktualisierung"}},
        NamesCase{L"Cadrelle Update", {}, {L"Cadrelle Machine Update"}}));

// %1 is replaced by the scheduled account, %2 by the account at the console.
const char* const kFormat = "Set up for %1; %2 is at the computer.";

struct NoticeCase {
  const char* what;
  std::optional<schedule::Account> scheduled, console;
  const char* expected;
};

class Notice : public ::testing::TestWithParam<NoticeCase> {};

// Text is returned only when both accounts are known, the console's SID is not empty, and the two
// SIDs differ regardless of letter case. An account with an empty name is shown by its SID.
TEST_P(Notice, WordsOnlyWhenTheAccountsDiffer) {
  const NoticeCase& c = GetParam();
  EXPECT_EQ(schedule::OtherAccountNotice(c.scheduled, c.console, kFormat), c.expected) << c.what;
}

// Two accounts whose SIDs differ only in their last part.
const schedule::Account kHelper{"S-1-5-21-100-200-300-500", "OFFICE\\helpdesk"};
const schedule::Account kUser{"S-1-5-21-100-200-300-1107", "OFFICE\\marie"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Notice,
    ::testing::Values(
        NoticeCase{"same person", kUser, kUser, ""},
        NoticeCase{"same SID, other spelling", kUser,
                   schedule::Account{"s-1-5-21-100-200-300-1107", "office\\Marie"}, ""},
        NoticeCase{"over the shoulder", kHelper, kUser,
                   "Set up for OFFICE\\helpdesk; OFFICE\\marie is at the computer."},
        NoticeCase{"an account without a name shows its SID", kHelper,
                   schedule::Account{"S-1-5-21-9-9-9-1001", ""},
                   "Set up for OFFICE\\helpdesk; S-1-5-21-9-9-9-1001 is at the computer."},
        NoticeCase{"nobody at the console", kHelper, std::nullopt, ""},
        NoticeCase{"console account not found", kHelper, schedule::Account{"", "OFFICE\\x"}, ""},
        NoticeCase{"own account unknown", std::nullopt, kUser, ""}));

// Only %1 and %2 are replaced, in whatever order they stand. Other percent signs, such as "100%"
// and "%s", are left as written.
TEST(Notice, PlacesMayComeInAnyOrderAndOtherPercentSignsStay) {
  EXPECT_EQ(schedule::FillPlaces("%2 / %1 / 100% / %s", "a", "b"), "b / a / 100% / %s");
}

}  // namespace
