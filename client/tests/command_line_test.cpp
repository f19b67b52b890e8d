#include "client/command_line.h"

#include <gtest/gtest.h>

#include "testing/code_page.h"

namespace {

using client::ParseCommandLine;
using client::ReadOption;
using env::StartFlags;

TEST(ReadOption, ValueRules) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"/D /L: FRENCH /W", "FRENCH"},  // leading blanks go, trailing before "/" too
      {"/W /L:", ""},
      {"/L:GERMAN/W", "GERMAN"},
      {"/L:GERMAN", "GERMAN"},
      {"/L:GERMAN  ", "GERMAN  "},  // no terminator: taken whole
      {"/l:FRENCH", ""},            // case-sensitive key
      {"/W", ""},
      {"/L:A /L:B", "A"},  // the first occurrence
      {"/L:\t ITALIAN\t/S", "ITALIAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadOption("/L:", "/", c.text), c.expected) << c.text;
}

struct Expected {
  const char* language;
  bool setUpMode, runUpdate, runSetup, scheduledRun, installMode, installSwitch, firstInstall,
      installDirKnown, scheduleUpdateRun;
};

void ExpectFlags(const StartFlags& f, const env::RunEnvironment& e, const Expected& x,
                 const std::string& text) {
  SCOPED_TRACE(text);
  EXPECT_EQ(e.Language(), x.language);
  EXPECT_EQ(f.setUpMode, x.setUpMode);
  EXPECT_EQ(f.runUpdate, x.runUpdate);
  EXPECT_EQ(f.runSetup, x.runSetup);
  EXPECT_EQ(f.scheduledRun, x.scheduledRun);
  EXPECT_EQ(f.installMode, x.installMode);
  EXPECT_EQ(f.installSwitch, x.installSwitch);
  EXPECT_EQ(f.firstInstall, x.firstInstall);
  EXPECT_EQ(f.installDirKnown, x.installDirKnown);
  EXPECT_EQ(f.scheduleUpdateRun, x.scheduleUpdateRun);
}

TEST(ParseCommandLine, SwitchTable) {
  struct Case {
    const char* text;
    const char* installDir;  // the registry's InstallDir
    Expected expected;
    const char* installFolder;  // after parsing; "" = unchanged
  } cases[] = {
      // text              InstallDir  lang      U  W  C  S  I  Isw 1st known sched
      {"", "", {"ENGLISH", 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"/W", "", {"ENGLISH", 0, 1, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"/l:FRENCH", "", {"ENGLISH", 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"/L:GERMAN/W", "", {"GERMAN", 0, 1, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"/U", "", {"ENGLISH", 1, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"/C", "", {"ENGLISH", 0, 0, 1, 0, 0, 0, 0, 0, 0}, ""},
      {"/W /C", "", {"ENGLISH", 0, 1, 1, 0, 0, 0, 0, 0, 0}, ""},
      {"/S /L:ENGLISH", "", {"ENGLISH", 0, 0, 0, 1, 0, 0, 0, 0, 1}, ""},
      {"/I /L:FRENCH", "", {"FRENCH", 0, 0, 0, 0, 1, 1, 0, 0, 0}, ""},
      // "/D" with a recorded installation: update run, install folder taken.
      {"/L:FRENCH /D", "C:\\Q", {"FRENCH", 0, 1, 0, 0, 0, 0, 0, 1, 0}, "C:\\Q\\"},
      {"/D", "C:\\Q\\", {"ENGLISH", 0, 1, 0, 0, 0, 0, 0, 1, 0}, "C:\\Q\\"},
      // "/D" without one: first installation, which forces the installer mode.
      {"/L:GERMAN /D", "", {"GERMAN", 0, 1, 0, 0, 1, 0, 1, 0, 0}, ""},
      // No tokenising: "/S" inside a word still counts, "/s" does not.
      {"/L:X/Sx", "", {"X", 0, 0, 0, 1, 0, 0, 0, 0, 1}, ""},
      {"/s /w /u", "", {"ENGLISH", 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    StartFlags flags;
    env::RunEnvironment environment;
    environment.SetInstallFolder("C:\\START\\");
    ParseCommandLine(c.text, flags, environment, [&] { return std::string(c.installDir); });
    ExpectFlags(flags, environment, c.expected, c.text);
    EXPECT_EQ(environment.InstallFolder(), *c.installFolder ? c.installFolder : "C:\\START\\")
        << c.text;
  }
}

// "/quiet" is the installed client's run as a scheduled start's "update
// now" gives it; every other switch beside it is ignored but "/L:". None of
// the upper-case searches matches inside it, and its own search matches
// inside none of them.
TEST(ParseCommandLine, QuietSwitch) {
  struct Case {
    const char* text;
    bool quiet;
    Expected expected;
  } cases[] = {
      // text                             quiet lang      U  W  C  S  I  Isw 1st known sched
      {"/quiet", true, {"ENGLISH", 0, 1, 0, 1, 1, 0, 0, 0, 1}},
      {"/quiet /L:GERMAN", true, {"GERMAN", 0, 1, 0, 1, 1, 0, 0, 0, 1}},
      {"/L:FRENCH /quiet", true, {"FRENCH", 0, 1, 0, 1, 1, 0, 0, 0, 1}},
      {"/quiet /U /C /D /I /W /S", true, {"ENGLISH", 0, 1, 0, 1, 1, 0, 0, 0, 1}},
      {"/Quiet", false, {"ENGLISH", 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"/QUIET", false, {"ENGLISH", 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"/quie", false, {"ENGLISH", 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"/U /W /C /S /I", false, {"ENGLISH", 1, 1, 1, 1, 1, 1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    StartFlags flags;
    env::RunEnvironment environment;
    environment.SetInstallFolder("C:\\START\\");
    int reads = 0;
    ParseCommandLine(c.text, flags, environment, [&] {
      ++reads;
      return std::string("C:\\Q");
    });
    EXPECT_EQ(flags.quietRun, c.quiet) << c.text;
    ExpectFlags(flags, environment, c.expected, c.text);
    if (c.quiet) {
      // "/D" beside it neither reads InstallDir nor moves the install folder.
      EXPECT_EQ(reads, 0) << c.text;
      EXPECT_EQ(environment.InstallFolder(), "C:\\START\\") << c.text;
    }
  }
}

TEST(ParseCommandLine, QuietIsInsideNoOtherSwitch) {
  for (const char* other : {"/L:", "/U", "/W", "/C", "/S", "/I", "/D"}) {
    StartFlags flags;
    env::RunEnvironment environment;
    ParseCommandLine(other, flags, environment, [] { return std::string("C:\\Q"); });
    EXPECT_FALSE(flags.quietRun) << other;
    // ... and no other switch's search finds anything in "/quiet".
    EXPECT_EQ(std::string("/quiet").find(other), std::string::npos) << other;
  }
}

TEST(ParseCommandLine, InstallDirIsReadOnlyForD) {
  int reads = 0;
  StartFlags flags;
  env::RunEnvironment environment;
  ParseCommandLine("/W /S /I", flags, environment, [&] {
    ++reads;
    return std::string("C:\\Q");
  });
  EXPECT_EQ(reads, 0);
}

TEST(ParseCommandLine, FlagsSetBeforeAreKeptOrClearedAsTheTableSays) {
  StartFlags flags;
  flags.scheduleUpdateRun = true;  // only /S sets it; its absence leaves it
  flags.installDirKnown = true;    // cleared when parsing starts
  flags.installSwitch = true;
  flags.firstInstall = true;
  env::RunEnvironment environment;
  ParseCommandLine("/W", flags, environment, [] { return std::string(); });
  EXPECT_TRUE(flags.scheduleUpdateRun);
  EXPECT_FALSE(flags.installDirKnown);
  EXPECT_FALSE(flags.installSwitch);
  EXPECT_FALSE(flags.firstInstall);
}

TEST(ParseCommandLine, HostileCommandLinesAreHandled) {
  const std::string longName(5000, 'A');
  const std::string lines[] = {
      "/L:" + longName,
      "/L:" + longName + "/W",
      "/L:",
      "/L:/L:/L:/D/D/D/W/W",
      std::string(100000, '/'),
      "/L:\xff\xfe\x80 /W",
  };
  for (const std::string& text : lines) {
    StartFlags flags;
    env::RunEnvironment environment;
    ParseCommandLine(text, flags, environment, [] { return std::string(); });
    EXPECT_FALSE(environment.Language().empty());
  }
  StartFlags flags;
  env::RunEnvironment environment;
  ParseCommandLine("/L:" + longName, flags, environment, [] { return std::string(); });
  EXPECT_EQ(environment.Language(), longName);
}

using namespace testing_support::shift_jis;

class ParseCommandLineCodePage932 : public testing_support::CodePage932Test {};

// A recorded folder that ends in "表" (0x95 0x5C) still needs its "\".
TEST_F(ParseCommandLineCodePage932, AnInstallDirEndingInABackslashByteGetsItsSeparator) {
  for (const std::string& installDir : {"C:\\" + kHyou, "C:\\" + kHyou + "\\"}) {
    StartFlags flags;
    env::RunEnvironment environment;
    ParseCommandLine("/D", flags, environment, [&] { return installDir; });
    EXPECT_EQ(environment.InstallFolder(), "C:\\" + kHyou + "\\") << installDir;
    EXPECT_TRUE(flags.installDirKnown);
  }
}

}  // namespace
