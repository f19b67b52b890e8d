#pragma once
// Writes the chunks of one download into its local file for a worker:
// each chunk whole, a failed write repeated, the disk-full prompt whenever a
// repeated write finds the disk full, and WMU_PROGRESS after each chunk.
#include <windows.h>

#include <cstdint>

#include "transfer/worker_link.h"

namespace transfer {

// Repeats of a write that fails for another reason than a full disk before
// the transfer counts as failed (a full disk is asked about every time).
constexpr int kWriteAttempts = 5;

class DownloadWriter {
 public:
  enum class Outcome {
    Writing,        // every chunk so far is written
    Stopped,        // the dialog was cancelled: write nothing, post nothing
    UserCancelled,  // the user cancelled at the disk-full prompt
    Failed,         // the writes kept failing: a transfer failure
    TooLong,        // the body went past the limit: nothing past it was written
  };

  static constexpr uint64_t kNoLimit = ~uint64_t{0};

  // `limit` is the most the file may hold: a server that sends more cannot
  // fill the disk with it.
  DownloadWriter(WorkerLink& link, HANDLE file, uint64_t limit = kNoLimit)
      : link_(link), file_(file), limit_(limit) {}

  // The fetch's chunk writer: false ends the transfer (see outcome()).
  bool operator()(const char* data, DWORD size);

  Outcome outcome() const { return outcome_; }
  DWORD lastError() const { return lastError_; }
  uint64_t bytesWritten() const { return bytes_; }

 private:
  WorkerLink& link_;
  HANDLE file_;
  uint64_t limit_;
  Outcome outcome_ = Outcome::Writing;
  DWORD lastError_ = 0;
  uint64_t bytes_ = 0;
};

}  // namespace transfer
