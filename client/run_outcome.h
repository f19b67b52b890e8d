#pragma once
// How a quiet run ended, and what it tells the computer's administrator:
// the exit code a deployment tool or the task scheduler reads, and the words
// of the final line in quorvex.log and the Application event log.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace client {

enum class RunOutcome {
  UpToDate,            // the server has nothing newer
  Updated,             // newer components installed and recorded
  NotInstalled,        // no installation (InstallDir) to update
  AlreadyRunning,      // another start of the client holds the lock
  NoConnection,        // the server could not be reached
  CatalogueRefused,    // the server's catalogue or directory map was not taken
  FileRefused,         // a component failed its checks
  DiskFull,            // the disk was full
  InstallerFailed,     // the components' installer failed or did not start
  FolderRefused,       // the installation folder failed its check
  OtherFailure,        // anything else
};

// 0 for up to date and updated; one number per failure class.
int ExitCodeOf(RunOutcome outcome);
bool IsFailure(RunOutcome outcome);
// English words for the outcome: "up to date", "no connection to the update
// server", ...
const char* OutcomeText(RunOutcome outcome);
// The final line's text: "<outcome> (exit code N)", and ": " with the
// reason after a failure when one is known.
std::string OutcomeLine(RunOutcome outcome, const std::string& reason);

// Which of the files a transfer step refused decides a failed step's
// outcome: the first one the run cannot do without. A refused file in
// `leftOut` (a patch, whose full file is fetched next) decides nothing, so
// that the failure that really ended the step is the one told. Its index
// in `refused`, or nothing when none decides.
std::optional<size_t> DecidingRefusal(const std::vector<std::string>& refused,
                                      const std::deque<std::string>& leftOut);

// What a run notes about why it failed: the first failure noted is the
// cause, later ones are its consequences.
class OutcomeNote {
 public:
  void Fail(RunOutcome outcome, const std::string& reason = {}) {
    if (noted_) return;
    noted_ = true;
    outcome_ = outcome;
    reason_ = reason;
  }
  bool Noted() const { return noted_; }
  RunOutcome Outcome() const { return outcome_; }
  const std::string& Reason() const { return reason_; }

 private:
  bool noted_ = false;
  RunOutcome outcome_ = RunOutcome::OtherFailure;
  std::string reason_;
};

}  // namespace client
