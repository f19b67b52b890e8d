#include "win32/worker_thread.h"

#include <process.h>

#include <atomic>

#include "win32/callback_guard.h"

namespace win32 {

// What the thread reads and writes. It lives in the WorkerThread, which
// joins before it goes, so the thread never outlives it.
struct WorkerThread::Shared {
  Job job;
  FailureNotice onFailure;
  HANDLE stopEvent = nullptr;
  std::atomic<bool> failed{false};
  std::string failureText;  // written by the thread before it ends
};

WorkerThread::WorkerThread() : shared_(std::make_unique<Shared>()) {}

WorkerThread::~WorkerThread() {
  if (!thread_) return;
  RequestStop();
  Join(INFINITE);
}

bool WorkerThread::Start(Job job, FailureNotice onFailure) {
  if (thread_ || !job) return false;
  stopEvent_.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!stopEvent_) return false;
  shared_->job = std::move(job);
  shared_->onFailure = std::move(onFailure);
  shared_->stopEvent = stopEvent_.get();
  unsigned id = 0;
  // _beginthreadex rather than CreateThread: the C runtime sets up its
  // per-thread data for the job's use of it.
  uintptr_t handle = ::_beginthreadex(nullptr, 0, &ThreadStart, shared_.get(), 0, &id);
  if (handle == 0) {
    shared_->job = nullptr;
    shared_->onFailure = nullptr;
    return false;
  }
  thread_.reset(reinterpret_cast<HANDLE>(handle));
  return true;
}

unsigned __stdcall WorkerThread::ThreadStart(void* parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  try {
    shared->job(StopSignal(shared->stopEvent));
  } catch (...) {
    ReportCurrentException("worker thread");
    try {
      if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::exception& e) {
      RunGuarded("worker thread", [&] { shared->failureText = e.what(); });
    } catch (...) {
      RunGuarded("worker thread", [&] { shared->failureText = "unknown exception"; });
    }
    shared->failed = true;
    if (shared->onFailure) RunGuarded("worker thread failure notice", shared->onFailure);
  }
  // The job's captures (copies of texts, owned records) go with the thread
  // that used them, not with the owner's later destruction.
  RunGuarded("worker thread", [&] {
    shared->job = nullptr;
    shared->onFailure = nullptr;
  });
  return shared->failed ? 1u : 0u;
}

void WorkerThread::RequestStop() noexcept {
  if (stopEvent_) ::SetEvent(stopEvent_.get());
}

bool WorkerThread::StopRequested() const noexcept {
  return stopEvent_ && ::WaitForSingleObject(stopEvent_.get(), 0) == WAIT_OBJECT_0;
}

bool WorkerThread::Finished() const noexcept {
  return !thread_ || ::WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
}

bool WorkerThread::Join(DWORD timeoutMilliseconds) {
  if (!thread_) return true;
  return WaitPumpingMessages(thread_.get(), timeoutMilliseconds);
}

bool WorkerThread::Failed() const noexcept { return Finished() && shared_->failed; }

std::string WorkerThread::FailureText() const {
  return Failed() ? shared_->failureText : std::string();
}

bool WaitPumpingMessages(HANDLE handle, DWORD timeoutMilliseconds) {
  const DWORD start = ::GetTickCount();
  bool quit = false;
  WPARAM quitCode = 0;
  bool signalled = false;
  for (;;) {
    DWORD remaining = INFINITE;
    if (timeoutMilliseconds != INFINITE) {
      DWORD spent = ::GetTickCount() - start;  // unsigned: right across the wrap
      remaining = spent >= timeoutMilliseconds ? 0 : timeoutMilliseconds - spent;
    }
    DWORD woken = ::MsgWaitForMultipleObjectsEx(1, &handle, remaining, QS_ALLINPUT,
                                                MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0) {
      signalled = true;
      break;
    }
    if (woken != WAIT_OBJECT_0 + 1) break;  // time-out or a bad handle
    // Sent messages are handled inside PeekMessage; posted ones here.
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  return signalled;
}

}  // namespace win32
