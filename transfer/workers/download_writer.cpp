#include "transfer/workers/download_writer.h"

#include "transfer/progress_messages.h"
#include "transfer/workers/worker_prompts.h"

namespace transfer {

namespace {

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

bool DownloadWriter::operator()(const char* data, DWORD size) {
  if (outcome_ != Outcome::Writing) return false;
  if (size > limit_ - bytes_) {
    outcome_ = Outcome::TooLong;
    return false;
  }
  const DWORD chunk = size;
  int otherFailures = 0;
  bool repeated = false;
  while (size > 0) {
    DWORD error = 0;
    if (link_.Write(file_, data, size, &error)) break;  // moves data and size on
    lastError_ = error;
    if (link_.StopRequested()) {
      outcome_ = Outcome::Stopped;
      return false;
    }
    // The first failure is repeated as it is; a repeated one that finds the
    // disk full asks the user, any other counts towards the bound.
    if (repeated && IsDiskFull(error)) {
      DiskFullAnswer answer = AskDiskFull(link_);
      if (link_.StopRequested()) {
        outcome_ = Outcome::Stopped;
        return false;
      }
      if (answer == DiskFullAnswer::Cancel) {
        outcome_ = Outcome::UserCancelled;
        return false;
      }
      otherFailures = 0;
    } else if (!IsDiskFull(error) && ++otherFailures >= kWriteAttempts) {
      outcome_ = Outcome::Failed;
      return false;
    }
    repeated = true;
  }
  bytes_ += chunk;
  link_.Post(WMU_PROGRESS, chunk, kStepAdvance);
  return true;
}

}  // namespace transfer
