#include "env/logs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <regex>

#include "env/log_header.h"
#include "env/path_text.h"
#include "env/tests/env_guard.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace {

// The rule these tests show: the logs by TMP (Windows 95/98 and NT 4.0).
constexpr env::FolderRule kTemp = env::FolderRule::Temp;

using testing_support::ReadFileBytes;

TEST(LogHeader, PadsEveryNumberToTwoDigits) {
  std::setlocale(LC_ALL, "C");
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 5;
  when.tm_wday = 6;
  when.tm_hour = 9;
  when.tm_min = 4;
  when.tm_sec = 7;
  EXPECT_EQ(env::FormatLogHeader(when), "----- Saturday, December 05, 2026 - 09:04:07 -----");
}

class Logs : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessStateGuard::Set("TMP", scratch_.Path());
    ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  }
  testing_support::ScratchFolder scratch_;
  testing_support::ScratchFolder elsewhere_;
  // Last, so it restores the current folder before the scratch folders go.
  ProcessStateGuard guard_;
};

TEST_F(Logs, CopyLogIsRecreatedEmptyInTheLogFolder) {
  env::RunEnvironment environment;
  std::string expected = env::ToUpper(scratch_.Path()) + "\\webcopy.log";
  ASSERT_TRUE(testing_support::WriteFileBytes(expected, "INSTALL\\OLD.DLL\r\n"));
  env::OpenCopyLog(environment, kTemp);
  EXPECT_EQ(environment.CopyLogFile(), expected);
  EXPECT_TRUE(win32::PathExists(expected));
  EXPECT_EQ(ReadFileBytes(expected), "");
}

// The copy into the installation copies every line of the copy log, so an
// earlier run's lines must never reach this run: a read-only leftover is
// emptied too, and one held open by another program is not used at all.
TEST_F(Logs, ALeftoverCopyLogNeverLendsItsLines) {
  const std::string expected = env::ToUpper(scratch_.Path()) + "\\webcopy.log";
  {
    SCOPED_TRACE("read-only");
    ASSERT_TRUE(testing_support::WriteFileBytes(expected, "INSTALL\\OLD.DLL\r\n"));
    ASSERT_TRUE(::SetFileAttributesA(expected.c_str(), FILE_ATTRIBUTE_READONLY));
    env::RunEnvironment environment;
    env::OpenCopyLog(environment, kTemp);
    EXPECT_EQ(environment.CopyLogFile(), expected);
    EXPECT_EQ(ReadFileBytes(expected), "");
    EXPECT_TRUE(win32::AppendText(environment.CopyLogFile(), "INSTALL\\NEW.DLL\n"));
  }
  {
    SCOPED_TRACE("held open without sharing");
    ASSERT_TRUE(testing_support::WriteFileBytes(expected, "INSTALL\\OLD.DLL\r\n"));
    win32::FileHandle held(::CreateFileA(expected.c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    env::RunEnvironment environment;
    env::OpenCopyLog(environment, kTemp);
    EXPECT_EQ(environment.CopyLogFile(), "");
  }
}

TEST_F(Logs, EventLogGrowsByOneDatedHeaderPerOpen) {
  env::RunEnvironment environment;
  std::string expected = env::ToUpper(scratch_.Path()) + "\\quorvex.log";
  ASSERT_TRUE(testing_support::WriteFileBytes(expected, "earlier : line\r\n"));
  env::OpenEventLog(environment, kTemp);
  env::OpenEventLog(environment, kTemp);
  EXPECT_EQ(environment.LogFile(), expected);
  std::string header = "----- \\w+, \\w+ \\d\\d, \\d{4} - \\d\\d:\\d\\d:\\d\\d -----\r\n";
  EXPECT_TRUE(std::regex_match(ReadFileBytes(expected),
                               std::regex("earlier : line\r\n" + header + header)))
      << ReadFileBytes(expected);
}

TEST_F(Logs, MissingLogFolderLosesTheLinesButNothingElse) {
  ProcessStateGuard::Set("TMP", scratch_.Path("not\\there"));
  env::RunEnvironment environment;
  env::OpenCopyLog(environment, kTemp);
  env::OpenEventLog(environment, kTemp);
  EXPECT_EQ(environment.LogFile(), env::ToUpper(scratch_.Path("not\\there")) + "\\quorvex.log");
  EXPECT_FALSE(win32::PathExists(environment.LogFile()));
}

// The event log is kept to a bounded size: one that has grown past the
// limit becomes quorvex.old at a start (the copy before that is dropped) and
// a new log begins; up to the limit it only grows.
TEST_F(Logs, AnEventLogPastTheLimitIsPassedOnToOneOlderCopy) {
  const std::string folder = scratch_.Path() + "\\";
  const std::string log = folder + "quorvex.log", older = folder + "quorvex.old";
  const std::string header = "----- \\w+, \\w+ \\d\\d, \\d{4} - \\d\\d:\\d\\d:\\d\\d -----\r\n";
  struct Case {
    uint64_t size;
    bool passedOn;
  } cases[] = {{env::kEventLogLimit - 1, false}, {env::kEventLogLimit, false},
               {env::kEventLogLimit + 1, true}, {3 * env::kEventLogLimit, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string before(c.size, 'x');
    ASSERT_TRUE(testing_support::WriteFileBytes(log, before));
    ASSERT_TRUE(testing_support::WriteFileBytes(older, "the copy before"));
    env::RunEnvironment environment;
    env::OpenEventLog(environment, folder, true);
    EXPECT_EQ(environment.LogFile(), log);
    const std::string now = ReadFileBytes(log);
    if (c.passedOn) {
      EXPECT_TRUE(std::regex_match(now, std::regex(header))) << now.substr(0, 80);
      EXPECT_EQ(ReadFileBytes(older), before);
    } else {
      ASSERT_GT(now.size(), c.size);
      EXPECT_EQ(now.compare(0, c.size, before), 0);
      EXPECT_TRUE(std::regex_match(now.substr(c.size), std::regex(header))) << "grown by one header";
      EXPECT_EQ(ReadFileBytes(older), "the copy before");
    }
  }
}

// A start that ends before it may use the logs adds its line and nothing
// else: the copy log another start is filling stays as it is.
TEST_F(Logs, AnEndedStartOnlyAppendsItsLine) {
  const std::string folder = scratch_.Path() + "\\";
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + "webcopy.log", "INSTALL\\A.DLL\r\n"));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + "quorvex.log", std::string(env::kEventLogLimit + 1, 'x')));
  env::AppendToEventLog(folder, "Cadrelle error: Cadrelle.lck", "another start");
  const std::string log = ReadFileBytes(folder + "quorvex.log");
  const std::string header = "----- \\w+, \\w+ \\d\\d, \\d{4} - \\d\\d:\\d\\d:\\d\\d -----\r\n";
  ASSERT_GT(log.size(), env::kEventLogLimit + 1);
  EXPECT_EQ(log.find_first_not_of('x'), env::kEventLogLimit + 1) << "not passed on";
  EXPECT_TRUE(std::regex_match(log.substr(env::kEventLogLimit + 1),
                               std::regex(header + "Cadrelle error: Cadrelle.lck : another start\r\n")));
  EXPECT_EQ(ReadFileBytes(folder + "webcopy.log"), "INSTALL\\A.DLL\r\n");
  EXPECT_FALSE(win32::PathExists(folder + "quorvex.old"));
}

}  // namespace
