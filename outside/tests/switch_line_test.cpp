// The sample installer reads back the switch line the client composes.
#include "setup/switch_line.h"

#include <gtest/gtest.h>

namespace {

using sample_setup::ParseSwitches;

// Folders holding blanks come back whole, trailing backslash included, and the program is
// everything before the first switch.
TEST(SampleSetupSwitches, FoldersWithBlanksAndEveryFlag) {
  auto s = ParseSwitches(
      "C:\\Program Files\\Q\\install\\setup.exe /L:ENGLISH /C:C:\\Program Files\\Q\\ "
      "/T:C:\\TEMP\\DUVERUR\\qvx\\ /D /S /F /H /I:C:\\my files\\a.ini");
  EXPECT_EQ(s.program, "C:\\Program Files\\Q\\install\\setup.exe");
  EXPECT_EQ(s.language, "ENGLISH");
  EXPECT_EQ(s.installFolder, "C:\\Program Files\\Q\\");
  EXPECT_EQ(s.workFolder, "C:\\TEMP\\DUVERUR\\qvx\\");
  EXPECT_EQ(s.iniFile, "C:\\my files\\a.ini");
  EXPECT_TRUE(s.defaults && s.silent && s.f && s.h);
}

// In "/Data\" the letter after the slash is followed by "ata", so it is not the /D switch. It
// stays inside the /C folder and leaves `defaults` false.
TEST(SampleSetupSwitches, AFlagNeedsABlankOrTheEndAfterIt) {
  auto s = ParseSwitches("setup.exe /L:FRENCH /C:C:\\x /Data\\ /T:C:\\w\\ /H");
  EXPECT_EQ(s.installFolder, "C:\\x /Data\\");
  EXPECT_EQ(s.workFolder, "C:\\w\\");
  EXPECT_FALSE(s.defaults);
  EXPECT_TRUE(s.h);
}

// With no switch the whole line is the program, and every value stays empty or false.
TEST(SampleSetupSwitches, NoSwitches) {
  auto s = ParseSwitches("setup.exe");
  EXPECT_EQ(s.program, "setup.exe");
  EXPECT_EQ(s.workFolder, "");
  EXPECT_FALSE(s.silent);
}

}  // namespace
