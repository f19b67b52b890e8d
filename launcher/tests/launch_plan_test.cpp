// The launcher's command line and the programs it starts for each outcome.
#include <gtest/gtest.h>

#include "launcher/launch_plan.h"

namespace {

using launcher::ChosenLaunch;
using launcher::DialogOutcome;
using launcher::InternetCheck;
using launcher::Launch;

// The language is the text after the first "/L:", cut at the next "/". Leading white space is
// always removed, trailing white space only when a "/" made the cut, and an empty result gives
// ENGLISH. Example: "/L:  GERMAN \t /D" is cut to "  GERMAN \t " and trimmed to "GERMAN".
TEST(LauncherLanguage, TrimmingFollowsTheSwitchRules) {
  struct Case {
    const char* commandLine;
    const char* language;
  } cases[] = {
      {"", "ENGLISH"},
      {"/D", "ENGLISH"},
      {"/L:FRENCH", "FRENCH"},
      {"/L:FRENCH /D", "FRENCH"},          // cut at the "/", blank removed
      {"/L:GERMAN/D", "GERMAN"},
      {"/L:  GERMAN \t /D", "GERMAN"},     // white space on both sides goes
      {"/L: FRENCH", "FRENCH"},            // leading blank removed at the end too
      {"/L:FRENCH  ", "FRENCH  "},         // no "/" follows: trailing blanks stay
      {"/D /L:\tFRENCH ", "FRENCH "},
      {"/L:", "ENGLISH"},                  // empty gives the default
      {"/L:   ", "ENGLISH"},
      {"/L: /D", "ENGLISH"},
      {"/L:/D", "ENGLISH"},
      {"/l:FRENCH /D", "ENGLISH"},         // case-sensitive switch
      {"/L:FRENCH CANADA /D", "FRENCH CANADA"},
      {"/L:FRENCH /L:GERMAN", "FRENCH"},   // the first one counts
      {"x/L:GERMAN", "GERMAN"},            // found anywhere, like every switch
  };
  // The brackets in the failure message make leading and trailing blanks of the command line
  // visible.
  for (const Case& c : cases)
    EXPECT_EQ(launcher::LanguageFromCommandLine(c.commandLine), c.language) << "[" << c.commandLine << "]";
}

// Direct mode is the case-sensitive text "/D" anywhere in the line, so "/DX" counts but "/d" and
// "D /" do not.
TEST(LauncherDirectMode, OnlyUpperCaseDAnywhere) {
  EXPECT_TRUE(launcher::IsDirectMode("/D"));
  EXPECT_TRUE(launcher::IsDirectMode("/L:FRENCH /D"));
  EXPECT_TRUE(launcher::IsDirectMode("/L:FRENCH/D"));
  EXPECT_TRUE(launcher::IsDirectMode("/DX"));
  EXPECT_FALSE(launcher::IsDirectMode("/d"));
  EXPECT_FALSE(launcher::IsDirectMode("/L:FRENCH /d"));
  EXPECT_FALSE(launcher::IsDirectMode(""));
  EXPECT_FALSE(launcher::IsDirectMode("D /"));
}

// Direct mode always starts the client with an advisory check. Its path is the launcher folder, a
// backslash and cadrelle.exe, so the bare drive "D:" gives "D:\cadrelle.exe".
TEST(LauncherLaunch, DirectModeStartsTheClientWhateverTheCheckSays) {
  Launch launch = launcher::DirectLaunch("GERMAN", "D:\\DISC\\Cadrelle");
  EXPECT_EQ(launch.commandLine, "cadrelle.exe /L:GERMAN /D");
  EXPECT_EQ(launch.check, InternetCheck::kAdvisory);
  EXPECT_EQ(launch.programPath, "D:\\DISC\\Cadrelle\\cadrelle.exe");
  // The launcher in the root of a drive.
  EXPECT_EQ(launcher::DirectLaunch("GERMAN", "D:").programPath, "D:\\cadrelle.exe");
}

// Choice 0 is install, 1 update and 2 cancel. Install with the option starts the client with "/U
// /C" and a required check. Install without the option runs setup.exe from the installer folder
// with no check. Cancel starts nothing and leaves both strings empty.
TEST(LauncherLaunch, EachOutcomeGivesItsCommandLine) {
  const std::string folder = "D:\\DISC\\Cadrelle";
  static constexpr const char* kClient = "D:\\DISC\\Cadrelle\\cadrelle.exe";
  struct Case {
    int choice;
    bool optionOn;
    InternetCheck check;
    const char* commandLine;
    const char* programPath;
  } cases[] = {
      // The client by its path beside the launcher; its line keeps its name.
      {1, false, InternetCheck::kRequired, "cadrelle.exe /L:FRENCH /W", kClient},
      {1, true, InternetCheck::kRequired, "cadrelle.exe /L:FRENCH /W /U", kClient},
      {0, true, InternetCheck::kRequired, "cadrelle.exe /L:FRENCH /U /C", kClient},
      {0, false, InternetCheck::kNone, "D:\\DISC\\install\\setup.exe /L:FRENCH",
       "D:\\DISC\\install\\setup.exe"},
      {2, false, InternetCheck::kNone, "", ""},
      {2, true, InternetCheck::kNone, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice << ", option " << c.optionOn);
    // The trace names the choice and option, so a failing row can be told apart from the others.
    Launch launch = ChosenLaunch(DialogOutcome{c.choice, c.optionOn}, "FRENCH", folder);
    EXPECT_EQ(launch.check, c.check);
    EXPECT_EQ(launch.commandLine, c.commandLine);
    EXPECT_EQ(launch.programPath, c.programPath);
  }
}

// The language is pasted in unchanged: "FRENCH  " plus the separating blank gives three blanks
// before "/W".
TEST(LauncherLaunch, TheLanguageGoesOnAsItWasRead) {
  Launch launch = ChosenLaunch(DialogOutcome{1, false}, "FRENCH  ", "C:\\A");
  EXPECT_EQ(launch.commandLine, "cadrelle.exe /L:FRENCH   /W");
}

// The installer is install\setup.exe in the parent of the launcher folder. A bare drive, or a
// share path one level deep, keeps its root as that parent.
TEST(LauncherLaunch, TheInstallerLiesBesideTheLauncherFolder) {
  struct Case {
    const char* launcherFolder;
    const char* installer;
  } cases[] = {
      {"D:\\DISC\\Cadrelle", "D:\\DISC\\install\\setup.exe"},
      {"C:\\Program Files\\Quorvex\\Cadrelle", "C:\\Program Files\\Quorvex\\install\\setup.exe"},
      {"D:\\Cadrelle", "D:\\install\\setup.exe"},
      {"D:", "D:\\install\\setup.exe"},  // the launcher in the root of a drive
      {"\\\\server\\share\\Cadrelle", "\\\\server\\share\\install\\setup.exe"},
  };
  // The one-argument form is used here; the next test passes its own lead bytes.
  for (const Case& c : cases) EXPECT_EQ(launcher::InstallerPath(c.launcherFolder), c.installer);
}

TEST(LauncherLaunch, ABackslashInsideADoubleByteCharacterIsNoSeparator) {
  // Code page 932: "\x95\x5C" is one character whose second byte is "\".
  const win32::LeadBytes japanese = win32::LeadBytes::FromRanges({{0x81, 0x9F}, {0xE0, 0xFC}});
  // The 0x95 byte lies in the 0x81–0x9F lead range, so "\x95\x5C" is one character and not a
  // separator. The whole trailing folder is dropped, which leaves D:\DISC as the parent.
  EXPECT_EQ(launcher::InstallerPath("D:\\DISC\\\x95\x5C", japanese), "D:\\DISC\\install\\setup.exe");
  // Here the double-byte folder is the parent, so it stays in the result byte for byte.
  EXPECT_EQ(launcher::InstallerPath("D:\\\x95\x5C\\Cadrelle", japanese), "D:\\\x95\x5C\\install\\setup.exe");
  // ChosenLaunch is given the same lead bytes, so the install outcome finds the same parent as
  // InstallerPath.
  Launch launch = ChosenLaunch(DialogOutcome{0, false}, "JAPANESE", "D:\\DISC\\\x95\x5C", japanese);
  EXPECT_EQ(launch.programPath, "D:\\DISC\\install\\setup.exe");
}

// "D:" alone names the drive's current folder rather than its root, so the text to make current
// gets a backslash. A longer path is returned as it is.
TEST(LauncherLaunch, ABareDriveIsMadeCurrentByItsRoot) {
  EXPECT_EQ(launcher::CurrentFolderText("D:"), "D:\\");
  EXPECT_EQ(launcher::CurrentFolderText("D:\\DISC"), "D:\\DISC");
}

}  // namespace
