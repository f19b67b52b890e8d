/*
 * Maps each RunOutcome to its exit code and English words through one table, builds the final
 * status line from them, and picks which refused file decides a failed transfer step. ExitCodeOf,
 * IsFailure and OutcomeText all read the table through RowOf, so an outcome counts as a failure
 * exactly when its row's code is nonzero.
 */
#include "client/run_outcome.h"

#include <algorithm>

namespace client {
namespace {

struct Row {
  RunOutcome outcome;
  int exitCode;
  const char* text;
};

// The numbers are documented for administrators: never renumber one.
constexpr Row kOutcomes[] = {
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

const Row& RowOf(RunOutcome outcome) {
  for (const Row& row : kOutcomes)
    if (row.outcome == outcome) return row;
  // An outcome with no row, which can only be a value outside the enumerators, falls back to the
  // OtherFailure row, exit code 1.
  return kOutcomes[2];
}

}  // namespace

int ExitCodeOf(RunOutcome outcome) { return RowOf(outcome).exitCode; }

bool IsFailure(RunOutcome outcome) { return ExitCodeOf(outcome) != 0; }

const char* OutcomeText(RunOutcome outcome) { return RowOf(outcome).text; }

std::string OutcomeLine(RunOutcome outcome, const std::string& reason) {
  std::string line = std::string(OutcomeText(outcome)) + " (exit code " +
                     std::to_string(ExitCodeOf(outcome)) + ")";
  // A reason is appended only to failures: Updated with reason "x" gives "updated (exit code 0)",
  // while DiskFull with "x" gives "the disk is full (exit code 7): x".
  if (IsFailure(outcome) && !reason.empty()) line += ": " + reason;
  return line;
}

std::optional<size_t> DecidingRefusal(const std::vector<std::string>& refused,
                                      const std::deque<std::string>& leftOut) {
  // Names are compared as exact strings, so a name in leftOut that differs only in letter case
  // still decides. An empty `refused` yields nothing.
  for (size_t i = 0; i < refused.size(); ++i)
    if (std::find(leftOut.begin(), leftOut.end(), refused[i]) == leftOut.end()) return i;
  return std::nullopt;
}

}  // namespace client
