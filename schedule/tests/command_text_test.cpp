/*
 * Tests how the client's path is built from the install folder and how the scheduled command line
 * is built from it. A program path that is too long must be refused rather than cut. The tests
 * also cover recognising the installed client by its path and collapsing repeated backslashes.
 */
#include <gtest/gtest.h>

#include "schedule/command_text.h"

namespace schedule {
namespace {

// A trailing backslash on the folder is not doubled. The program path is quoted in the command
// line only when it contains a space. The language follows "/S /L:" in the parameters.
TEST(CommandText, ProgramPathAndCommandLines) {
  struct Case {
    const char* folder;
    const char* program;
    const char* scheduled;
  } cases[] = {
      {"C:\\Programs\\Quorvex", "C:\\Programs\\Quorvex\\Cadrelle\\Cadrelle.exe",
       "C:\\Programs\\Quorvex\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH"},
      {"C:\\Programs\\Quorvex\\", "C:\\Programs\\Quorvex\\Cadrelle\\Cadrelle.exe",
       "C:\\Programs\\Quorvex\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH"},
      {"C:\\Program Files\\Quorvex\\Install",
       "C:\\Program Files\\Quorvex\\Install\\Cadrelle\\Cadrelle.exe",
       "\"C:\\Program Files\\Quorvex\\Install\\Cadrelle\\Cadrelle.exe\" /S /L:ENGLISH"},
      {"\\\\server\\share\\Q", "\\\\server\\share\\Q\\Cadrelle\\Cadrelle.exe",
       "\\\\server\\share\\Q\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH"},
      {"C:\\", "C:\\Cadrelle\\Cadrelle.exe", "C:\\Cadrelle\\Cadrelle.exe /S /L:ENGLISH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientProgramPath(c.folder).value_or("-"), c.program) << c.folder;
    EXPECT_EQ(ScheduledCommandLine(c.folder, "ENGLISH").value_or("-"), c.scheduled) << c.folder;
  }
  EXPECT_EQ(UnquotedCommandLine("C:\\Program Files\\Q", "FRENCH").value_or("-"),
            "C:\\Program Files\\Q\\Cadrelle\\Cadrelle.exe /S /L:FRENCH");
  EXPECT_EQ(ScheduledParameters("GERMAN"), "/S /L:GERMAN");
}

// The program path appends a fixed 22-character tail to the folder. With a 237-character folder
// the result is exactly 259 characters, and one more character makes it refused. An empty folder
// is also refused.
TEST(CommandText, AProgramPathThatDoesNotFitIsRefusedNotCut) {
  std::string folder = "C:\\" + std::string(300 - 3, 'x');
  EXPECT_FALSE(ClientProgramPath(folder));
  EXPECT_FALSE(ScheduledCommandLine(folder, "ENGLISH"));
  EXPECT_FALSE(ClientProgramPath(""));
  // The longest that fits: 259 characters.
  std::string fits = "C:\\" + std::string(259 - 3 - 22, 'y');
  ASSERT_EQ(ClientProgramPath(fits).value_or("").size(), 259u);
  EXPECT_FALSE(ClientProgramPath(fits + "z"));
}

// The match ignores case, a trailing backslash on the folder and doubled backslashes. The folder
// must be a whole path component, so "Q2" is not inside "Q", and an empty folder never matches.
TEST(CommandText, TheInstalledClientIsKnownByItsPath) {
  struct Case {
    const char* program;
    const char* folder;
    bool installed;
  } cases[] = {
      {"C:\\Program Files\\Q\\Cadrelle\\Cadrelle.exe", "C:\\Program Files\\Q", true},
      {"C:\\Program Files\\Q\\Cadrelle\\Cadrelle.exe", "C:\\Program Files\\Q\\", true},
      {"c:\\PROGRAM FILES\\q\\cadrelle\\CADRELLE.EXE", "C:\\Program Files\\Q", true},
      {"C:\\Program Files\\Q\\\\Cadrelle\\Cadrelle.exe", "C:\\Program Files\\Q", true},
      {"D:\\copy\\Cadrelle\\Cadrelle.exe", "C:\\Program Files\\Q", false},
      {"C:\\Program Files\\Q\\Cadrelle.exe", "C:\\Program Files\\Q", false},
      {"C:\\Program Files\\Q2\\Cadrelle\\Cadrelle.exe", "C:\\Program Files\\Q", false},
      {"C:\\Cadrelle\\Cadrelle.exe", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInstalledClient(c.program, c.folder), c.installed) << c.program << " | " << c.folder;
}

// A leading pair of backslashes, as in a network path, is kept. Every other run collapses to one
// backslash, and so does a leading run of three.
TEST(CommandText, CollapseBackslashesKeepsANetworkPrefix) {
  EXPECT_EQ(CollapseBackslashes("C:\\\\a\\\\\\b\\"), "C:\\a\\b\\");
  EXPECT_EQ(CollapseBackslashes("\\\\srv\\\\x"), "\\\\srv\\x");
  EXPECT_EQ(CollapseBackslashes("\\\\\\srv"), "\\srv");
}

}  // namespace
}  // namespace schedule
