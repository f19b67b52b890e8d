#pragma once
// One worker thread for one job, owned by the window (or object) that starts
// it. The worker stops only by itself: it polls StopRequested() or waits on
// StopEvent() between chunks and prompts, and is never terminated from
// outside (that would leave any lock it held, the heap's among them, held for
// good).
//
// Join() waits for the worker while it keeps the calling thread's messages
// flowing, so a worker that SendMessage()s to a window of the joining thread,
// or shows a prompt owned by one, is answered instead of deadlocking. Handlers
// of the joining thread's windows can therefore run during Join().
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win32/handles.h"

namespace win32 {

// What the worker sees of its thread: the stop request.
class StopSignal {
 public:
  explicit StopSignal(HANDLE stopEvent) noexcept : event_(stopEvent) {}
  bool StopRequested() const noexcept { return ::WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }
  // A manual-reset event, signalled from the stop request on.
  HANDLE Event() const noexcept { return event_; }
  // Sleeps up to `milliseconds`, waking at once on a stop request; true when
  // a stop was requested.
  bool WaitForStop(DWORD milliseconds) const noexcept {
    return ::WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0;
  }

 private:
  HANDLE event_;
};

class WorkerThread {
 public:
  using Job = std::function<void(const StopSignal&)>;
  // Runs on the worker thread after the job threw (the exception is already
  // reported); lets the owner hear of the end it would otherwise wait for,
  // e.g. by posting its failure message.
  using FailureNotice = std::function<void()>;

  WorkerThread();
  // Requests a stop and joins: the thread never outlives its owner.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the job on a new thread (normal priority, default stack, default
  // security). False when a job was already started, or when the thread or
  // its stop event cannot be created: the job then does not run.
  bool Start(Job job, FailureNotice onFailure = {});

  void RequestStop() noexcept;
  bool StopRequested() const noexcept;

  bool Started() const noexcept { return static_cast<bool>(thread_); }
  // True once the thread has ended (also when it was never started).
  bool Finished() const noexcept;

  // Waits until the thread has ended, dispatching this thread's messages
  // meanwhile. A WM_QUIT that arrives is put back for the caller's loop.
  // False when `timeoutMilliseconds` passed first (the thread runs on).
  bool Join(DWORD timeoutMilliseconds = INFINITE);

  // After the thread has ended: whether the job threw, and what it said.
  bool Failed() const noexcept;
  std::string FailureText() const;

  // The thread's handle, for waits of the owner's own; null before Start.
  HANDLE Handle() const noexcept { return thread_.get(); }

 private:
  struct Shared;
  static unsigned __stdcall ThreadStart(void* shared);

  KernelHandle stopEvent_;
  KernelHandle thread_;
  std::unique_ptr<Shared> shared_;
};

// Waits for `handle` while dispatching the calling thread's messages, sent
// and posted; a WM_QUIT is put back. False on time-out or a failed wait.
bool WaitPumpingMessages(HANDLE handle, DWORD timeoutMilliseconds);

}  // namespace win32
