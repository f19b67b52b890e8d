// A quiet run's outcome: the exit code of each class, the final line, and
// which failure is taken as the cause.
#include "client/run_outcome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using client::RunOutcome;

constexpr RunOutcome kAllOutcomes[] = {
    RunOutcome::UpToDate,     RunOutcome::Updated,          RunOutcome::NotInstalled,
    RunOutcome::AlreadyRunning, RunOutcome::NoConnection,   RunOutcome::CatalogueRefused,
    RunOutcome::FileRefused,  RunOutcome::DiskFull,         RunOutcome::InstallerFailed,
    RunOutcome::FolderRefused, RunOutcome::OtherFailure,
};

// The numbers of the administrators' table: the rows "| N | ..." after its
// "| Exit code | Outcome |" heading, up to the first line that is not a row.
std::set<int> DocumentedExitCodes() {
  std::ifstream page(QV_ADMINISTRATORS_PAGE);
  std::set<int> codes;
  std::string line;
  bool inTable = false;
  while (std::getline(page, line)) {
    if (line.rfind("| Exit code | Outcome |", 0) == 0) {
      inTable = true;
    } else if (inTable) {
      if (line.empty() || line[0] != '|') break;
      if (line.rfind("|---", 0) == 0) continue;
      codes.insert(std::atoi(line.c_str() + 1));
    }
  }
  return codes;
}

// Deployment tools and the Task Scheduler's "Last Run Result" read these
// numbers: each failure class has its own, success is 0, and the code and
// the administrators' table name the same numbers.
TEST(RunOutcome, ExitCodesAreOnePerFailureClassAndTheDocumentedOnes) {
  std::set<int> failureCodes;
  std::set<int> allCodes;
  for (RunOutcome outcome : kAllOutcomes) {
    const int code = client::ExitCodeOf(outcome);
    SCOPED_TRACE(client::OutcomeText(outcome));
    EXPECT_NE(std::string(client::OutcomeText(outcome)), "");
    EXPECT_EQ(client::IsFailure(outcome), code != 0);
    if (code != 0) {
      EXPECT_TRUE(failureCodes.insert(code).second) << "one number each";
    }
    allCodes.insert(code);
  }
  EXPECT_EQ(client::ExitCodeOf(RunOutcome::UpToDate), 0);
  EXPECT_EQ(client::ExitCodeOf(RunOutcome::Updated), 0);
  EXPECT_EQ(DocumentedExitCodes(), allCodes) << QV_ADMINISTRATORS_PAGE;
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
