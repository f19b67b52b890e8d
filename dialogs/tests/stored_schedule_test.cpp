// What the caller of the schedule dialogs reads from the client's registry
// key: the stored schedule and the default installation folder.
#include "dialogs/stored_schedule.h"

#include <gtest/gtest.h>

#include "dialogs/install_folder.h"
#include "dialogs/tests/settings_guard.h"
#include "env/settings_store.h"

namespace {

// Every value any test here touches, so each guard restores all of them, whatever its test
// changed.
const std::vector<std::string> kValues = {"Hour",       "Minute",       "Second",
                                          "Frequency",  "Day",          "Disable",
                                          "NextYearRun", "NextMonthRun", "NextDayRun",
                                          "InstallDir"};

TEST(StoredSchedule, ReadsEveryValueTheDialogsShow) {
  SettingsGuard guard(kValues);
  SettingsGuard::Number("Hour", 7);
  SettingsGuard::Number("Minute", 5);
  SettingsGuard::Number("Second", 30);
  SettingsGuard::Number("Frequency", 2);
  SettingsGuard::Number("Day", 3);
  // Disable and the next-run parts are stored as text, while the time parts are numbers, so the
  // reader has to parse both kinds.
  SettingsGuard::Text("Disable", "1");
  SettingsGuard::Text("NextYearRun", "2027");
  SettingsGuard::Text("NextMonthRun", "5");
  SettingsGuard::Text("NextDayRun", "3");
  dialogs::StoredSchedule stored = dialogs::ReadStoredSchedule();
  EXPECT_EQ(stored.hour, 7);
  EXPECT_EQ(stored.minute, 5);
  EXPECT_EQ(stored.second, 30);
  EXPECT_EQ(stored.frequency, 2);
  EXPECT_EQ(stored.day, 3);
  EXPECT_TRUE(stored.switchedOff);
  EXPECT_EQ(stored.nextYear, 2027);
  EXPECT_EQ(stored.nextMonth, 5);
  EXPECT_EQ(stored.nextDay, 3);
}

// With every value removed, each numeric field reads -1 to mark absence, the switch reads as on,
// and the next-run year reads 0.
TEST(StoredSchedule, AbsentValuesReadAsAbsent) {
  SettingsGuard guard(kValues);
  for (const auto& name : kValues) SettingsGuard::Remove(name);
  dialogs::StoredSchedule stored = dialogs::ReadStoredSchedule();
  EXPECT_EQ(stored.hour, -1);
  EXPECT_EQ(stored.minute, -1);
  EXPECT_EQ(stored.second, -1);
  EXPECT_EQ(stored.frequency, -1);
  EXPECT_EQ(stored.day, -1);
  EXPECT_FALSE(stored.switchedOff);
  EXPECT_EQ(stored.nextYear, 0);
}

// A stored InstallDir is returned unchanged. Once it is removed, the folder is the system's
// ProgramFilesDir with a fixed subpath appended.
TEST(DefaultInstallFolder, StoredFolderElseProgramFiles) {
  SettingsGuard guard(kValues);
  SettingsGuard::Text("InstallDir", "C:\\Default\\Place");
  EXPECT_EQ(dialogs::DefaultInstallFolder(), "C:\\Default\\Place");
  SettingsGuard::Remove("InstallDir");
  // The expected base is read from the same registry value the code uses, so the test holds
  // wherever the machine keeps its program files.
  std::string programFiles = env::ReadTextValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                                "ProgramFilesDir", HKEY_LOCAL_MACHINE);
  EXPECT_EQ(dialogs::DefaultInstallFolder(), programFiles + "\\Quorvex\\Install");
}

}  // namespace
