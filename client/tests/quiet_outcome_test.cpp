// A quiet run's outcome: the exit code of each class, the final line, and
// which failure is taken as the cause.
#include "client/run_outcome.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using client::RunOutcome;

TEST(RunOutcome, ExitCodesAndWords) {
  struct Case {
    RunOutcome outcome;
    int exitCode;
    const char* text;
  } cases[] = {
      {RunOutcome::UpToDate, 0, "up to date"},
      {RunOutcome::Updated, 0, "updated"},
      {RunOutcome::OtherFailure, 1, "failed"},
      {RunOutcome::NotInstalled, 2, "not installed"},
      {RunOutcome::AlreadyRunning, 3, "another run of the client is in progress"},
      {RunOutcome::NoConnection, 4, "no connection to the update server"},
      {RunOutcome::CatalogueRefused, 5, "the server's catalogue was refused"},
      {RunOutcome::FileRefused, 6, "a file failed its checks"},
      {RunOutcome::DiskFull, 7, "the disk is full"},
      {RunOutcome::InstallerFailed, 8, "the installer failed"},
      {RunOutcome::FolderRefused, 9, "the installation folder was refused"},
  };
  std::set<int> failureCodes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(client::ExitCodeOf(c.outcome), c.exitCode);
    EXPECT_EQ(client::IsFailure(c.outcome), c.exitCode != 0);
    EXPECT_STREQ(client::OutcomeText(c.outcome), c.text);
    if (c.exitCode != 0) {
      EXPECT_TRUE(failureCodes.insert(c.exitCode).second) << "one number each";
    }
  }
}

TEST(RunOutcome, TheLineGivesTheCodeAndAFailuresReason) {
  EXPECT_EQ(client::OutcomeLine(RunOutcome::Updated, "ignored"), "updated (exit code 0)");
  EXPECT_EQ(client::OutcomeLine(RunOutcome::DiskFull, "CopyFile[x]"),
            "the disk is full (exit code 7): CopyFile[x]");
  EXPECT_EQ(client::OutcomeLine(RunOutcome::NoConnection, ""),
            "no connection to the update server (exit code 4)");
}

TEST(OutcomeNote, TheFirstFailureIsTheCause) {
  client::OutcomeNote note;
  EXPECT_FALSE(note.Noted());
  EXPECT_EQ(note.Outcome(), RunOutcome::OtherFailure);
  note.Fail(RunOutcome::FileRefused, "Install_/a.dl_: size or CRC-32 mismatch");
  note.Fail(RunOutcome::NoConnection, "a consequence");
  EXPECT_TRUE(note.Noted());
  EXPECT_EQ(note.Outcome(), RunOutcome::FileRefused);
  EXPECT_EQ(note.Reason(), "Install_/a.dl_: size or CRC-32 mismatch");
}

// A patch refused and left out for its full file is not why a step failed;
// the first refusal of a file the run needed is.
TEST(DecidingRefusal, APatchLeftOutForItsFullFileDecidesNothing) {
  const struct {
    const char* name;
    std::vector<std::string> refused;
    std::deque<std::string> leftOut;
    std::optional<size_t> deciding;
  } cases[] = {
      {"nothing refused", {}, {}, std::nullopt},
      {"a file refused", {"Install_\\a.dl_"}, {}, 0},
      {"only a patch left out", {"patches\\a.pat"}, {"patches\\a.pat"}, std::nullopt},
      {"a patch left out, then a file refused",
       {"patches\\a.pat", "Install_\\b.dl_"}, {"patches\\a.pat"}, 1},
      {"a file refused, then a patch left out",
       {"Install_\\b.dl_", "patches\\a.pat"}, {"patches\\a.pat"}, 0},
      {"a patch refused but not left out", {"patches\\a.pat"}, {"patches\\c.pat"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client::DecidingRefusal(c.refused, c.leftOut), c.deciding);
  }
}

}  // namespace
