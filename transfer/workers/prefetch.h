#pragma once
// Files of a download queue fetched ahead of the one the dialog shows, a few
// at once on connections of their own, so that on a slow link the round
// trips of many small files overlap each other and the transfer of the file
// being shown. A file fetched ahead is only a candidate: the worker still
// takes the files in queue order, shows each, counts its bytes and checks
// it, and fetches it again the usual way when it did not arrive whole.
//
// The threads write only through the worker's link, so that once a stop has
// been confirmed none of them writes another byte; the destructor closes the
// requests still running (a read waiting on the server then returns) and
// waits for every thread.
#include <windows.h>
#include <wininet.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transfer/worker_link.h"

namespace transfer {

// Requests running at once. On a 40 ms, 16 Mbit/s link the bench's 188
// files took 43.2 s one at a time, 20.0 s four at a time and 18.4 s six at a
// time against a floor of 15.6 s (bench/run update-link); more would only
// add connections for the server to keep.
inline constexpr int kFilesInFlight = 6;

class Prefetcher {
 public:
  // The most a file may hold (a longer body is not kept).
  using LimitOf = std::function<uint64_t(const std::string& relativePath)>;
  // Bytes of the file being taken that arrived since the last call.
  using Progress = std::function<void(uint64_t bytes)>;

  // Starts fetching `paths` (server-relative, in the order they will be
  // taken) into downloadFolder + path, `inFlight` at a time and never more
  // than twice that many ahead of the file last taken.
  Prefetcher(HINTERNET connection, std::string downloadFolder, std::vector<std::string> paths,
             LimitOf limitOf, WorkerLink& link, int inFlight = kFilesInFlight);
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  enum class Outcome {
    Arrived,     // the body arrived whole, status 200, within its limit:
                 // the file is closed and ready to check
    Cut,         // status 200, and the body was cut short (ended before its
                 // length, or a read failed): the bytes that arrived stay
                 // in the file for the worker to continue
    Failed,      // it was fetched and did not arrive (the file is removed)
    NotPlanned,  // not among the files ahead, taken already, or never
                 // started because the fetching ended
  };

  // Waits for the fetch of `relativePath` to end, passing its bytes to
  // `progress` as they arrive (`*reported` says how many: on Cut, all that
  // the file holds, and `*whole` the file's whole length). Returns
  // NotPlanned at once when a stop is confirmed while it waits.
  Outcome Take(const std::string& relativePath, const Progress& progress, uint64_t* reported,
               uint64_t* whole = nullptr);

 private:
  struct Slot {
    enum State { Waiting, Running, Arrived, Cut, Failed };
    std::string path;
    State state = Waiting;
    uint64_t written = 0;
    uint64_t whole = 0;  // of a file that was cut short
    HINTERNET request = nullptr;  // while it runs; the destructor may close it
    bool closedByOwner = false;
  };

  void Work();
  Slot::State FetchOne(Slot& slot);
  // False once the fetching ends: the caller then closes the request itself.
  bool Register(Slot& slot, HINTERNET request);
  // True when the destructor closed the request: the thread must not.
  bool Unregister(Slot& slot);
  bool WriteChunk(Slot& slot, HANDLE file, const char* data, DWORD size, uint64_t limit);

  const HINTERNET connection_;
  const std::string downloadFolder_;
  const LimitOf limitOf_;
  WorkerLink& link_;
  const size_t lookahead_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;  // never resized once made: threads keep references
  size_t next_ = 0;          // first slot no thread has started
  size_t taken_ = 0;         // slots before this one were taken
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace transfer
