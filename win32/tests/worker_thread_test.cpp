// The worker thread, its stop request and its pumping join; payloads posted
// to windows; the guard at the edge of callbacks. Windows here are
// message-only: nothing is shown.
#include "win32/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "win32/callback_guard.h"
#include "win32/posted_payload.h"
#include "win32/tests/failure_record.h"

namespace {

using guard_testing::FailureRecord;

// Private message numbers above WM_APP, handled only by this test's window class.
constexpr UINT kSentToUi = WM_APP + 1;
constexpr UINT kPayloadMessage = WM_APP + 2;
constexpr UINT kFailedMessage = WM_APP + 3;

// A message-only window on the test's thread that records what reaches it.
class UiWindow {
 public:
  // The class may already be registered by an earlier UiWindow; RegisterClassA then fails and
  // CreateWindowA uses the existing class, which has the same procedure.
  UiWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "WorkerTestWindow";
    ::RegisterClassA(&windowClass);
    // HWND_MESSAGE makes a message-only window: it takes sent and posted messages but is never
    // shown.
    window_ = ::CreateWindowA("WorkerTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // Destroy clears window_, so a window already destroyed is not destroyed twice.
  ~UiWindow() {
    if (window_) ::DestroyWindow(window_);
  }
  UiWindow(const UiWindow&) = delete;
  UiWindow& operator=(const UiWindow&) = delete;

  HWND get() const { return window_; }
  void Destroy() {
    ::DestroyWindow(window_);
    window_ = nullptr;
  }

  // Filled on whichever thread runs Procedure, which for sent messages is the window's own thread.
  std::vector<DWORD> sentOnThreads;        // thread that handled each kSentToUi
  std::vector<std::string> payloadsTaken;  // texts of the payloads handled
  int failureMessages = 0;

 private:
  // self is null for messages that arrive before the constructor stores the pointer, such as the
  // creation messages, which then go to DefWindowProcA.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<UiWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message == kSentToUi) {
      self->sentOnThreads.push_back(::GetCurrentThreadId());
      // Doubling lets the sender match each answer to its request: 1, 2, 3 come back as 2, 4, 6.
      return static_cast<LRESULT>(wParam) * 2;
    }
    if (self && message == kPayloadMessage) {
      // An empty result, such as a payload not posted to this window or already taken, is ignored.
      if (auto text = win32::TakePayload<std::string>(window, lParam))
        self->payloadsTaken.push_back(*text);
      return 0;
    }
    if (self && message == kFailedMessage) {
      ++self->failureMessages;
      return 0;
    }
    // WM_NCDESTROY is the last message a window gets; discarding here frees payloads whose
    // messages were never handled.
    if (message == WM_NCDESTROY) win32::DiscardPayloads(window);
    return ::DefWindowProcA(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

// Counts its own destruction, so a test can tell a payload was freed.
struct CountedPayload {
  // Keeps a reference to the caller's counter, which must outlive the payload.
  explicit CountedPayload(std::atomic<int>& counter) : freed(counter) {}
  ~CountedPayload() { ++freed; }
  std::atomic<int>& freed;
};

// The worker's SendMessageA blocks until the test thread handles the message, so a plain wait
// times out; Join pumps and so answers all three sends.
TEST(WorkerThread, JoinAnswersMessagesTheWorkerSendsToTheJoiningThread) {
  UiWindow ui;
  std::vector<LRESULT> answers;
  win32::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&](const win32::StopSignal&) {
    for (WPARAM i = 1; i <= 3; ++i) answers.push_back(::SendMessageA(ui.get(), kSentToUi, i, 0));
  }));
  // A plain wait could not return: the worker is stuck in its first send.
  EXPECT_EQ(::WaitForSingleObject(worker.Handle(), 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(worker.Join(10000));
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(answers, (std::vector<LRESULT>{2, 4, 6}));
  ASSERT_EQ(ui.sentOnThreads.size(), 3u);
  // Sent messages run on the window's thread, which here is the joining one.
  for (DWORD thread : ui.sentOnThreads) EXPECT_EQ(thread, ::GetCurrentThreadId());
  EXPECT_FALSE(worker.Failed());
}

// The quit is queued before Join; Join removes it while pumping and posts it again, so the peek
// afterwards still finds exit code 7.
TEST(WorkerThread, JoinDeliversPostedMessagesAndKeepsAQuitForTheCallersLoop) {
  UiWindow ui;
  win32::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&](const win32::StopSignal&) {
    ::PostMessageA(ui.get(), kFailedMessage, 0, 0);
    ::Sleep(50);
  }));
  ::PostQuitMessage(7);
  EXPECT_TRUE(worker.Join(10000));
  // The worker's posted message was dispatched by Join's pumping.
  EXPECT_EQ(ui.failureMessages, 1);
  MSG quit{};
  ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 7u);
}

// Without a stop the worker loops on one-minute waits; the manual-reset event wakes it at once, so
// the join ends well under two seconds.
TEST(WorkerThread, AStopRequestEndsAWaitingWorkerAtOnce) {
  std::atomic<bool> sawStop{false};
  win32::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&](const win32::StopSignal& stop) {
    // A worker between two chunks: it waits at most a minute for the next.
    while (!stop.WaitForStop(60000)) {
    }
    sawStop = stop.StopRequested();
  }));
  EXPECT_FALSE(worker.Join(100));  // it really waits
  EXPECT_FALSE(worker.StopRequested());
  DWORD before = ::GetTickCount();
  worker.RequestStop();
  EXPECT_TRUE(worker.StopRequested());
  EXPECT_TRUE(worker.Join(10000));
  EXPECT_LT(::GetTickCount() - before, 2000u);
  EXPECT_TRUE(sawStop);
}

// The 1000000 bound ends the loop even if the stop were never seen.
TEST(WorkerThread, APollingWorkerSeesTheStopBetweenChunks) {
  std::atomic<int> chunks{0};
  win32::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&](const win32::StopSignal& stop) {
    while (!stop.StopRequested() && chunks < 1000000) {
      ++chunks;
      ::Sleep(1);
    }
  }));
  while (chunks < 3) ::Sleep(1);
  worker.RequestStop();
  ASSERT_TRUE(worker.Join(10000));
  EXPECT_LT(chunks.load(), 1000000);
}

// The destructor requests a stop and joins with no time-out; the worker still sleeps 50 ms after
// the stop, so ended being true shows the destructor waited.
TEST(WorkerThread, DestructionStopsAndJoinsTheWorker) {
  std::atomic<bool> ended{false};
  {
    win32::WorkerThread worker;
    ASSERT_TRUE(worker.Start([&](const win32::StopSignal& stop) {
      stop.WaitForStop(INFINITE);
      ::Sleep(50);  // still busy when the owner goes
      ended = true;
    }));
  }
  EXPECT_TRUE(ended);
}

// For each thrown type, ThreadStart reports it once, keeps its text, marks the failure, runs the
// notice and exits with code 1.
TEST(WorkerThread, AnExceptionInTheJobIsReportedAndTheOwnerHearsOfIt) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    const char* text;
  };
  // An int is no std::exception, so ThreadStart's catch-all gives "unknown exception".
  const Case cases[] = {
      {"standard exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"any other type", [] { throw 42; }, "unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailureRecord record;
    UiWindow ui;
    // The handle is copied into the notice, so the notice does not depend on ui itself.
    HWND window = ui.get();
    win32::WorkerThread worker;
    ASSERT_TRUE(worker.Start([&](const win32::StopSignal&) { c.thrower(); },
                             [window] { ::PostMessageA(window, kFailedMessage, 0, 0); }));
    ASSERT_TRUE(worker.Join(10000));
    EXPECT_TRUE(worker.Failed());
    EXPECT_EQ(worker.FailureText(), c.text);
    DWORD exitCode = 0;
    ::GetExitCodeThread(worker.Handle(), &exitCode);
    EXPECT_EQ(exitCode, 1u);
    auto reports = record.Taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].where, "worker thread");
    EXPECT_EQ(reports[0].what, c.text);
    // The notice's posted message may be dispatched during Join or by this loop; either way it is
    // counted once.
    MSG pending;
    while (::PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&pending);
    EXPECT_EQ(ui.failureMessages, 1);
  }
}

// The notice's own exception is caught and reported after the job's, and FailureText keeps the
// job's text.
TEST(WorkerThread, AThrowingFailureNoticeIsReportedToo) {
  FailureRecord record;
  win32::WorkerThread worker;
  ASSERT_TRUE(worker.Start([](const win32::StopSignal&) { throw std::runtime_error("first"); },
                           [] { throw std::runtime_error("second"); }));
  ASSERT_TRUE(worker.Join(10000));
  auto reports = record.Taken();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].what, "first");
  EXPECT_EQ(reports[1].what, "second");
  EXPECT_EQ(worker.FailureText(), "first");
}

// A null job is refused and leaves no thread, so Finished is true; the second Start is refused
// because a thread already exists.
TEST(WorkerThread, StartsOneJobOnly) {
  win32::WorkerThread worker;
  EXPECT_FALSE(worker.Start(nullptr));
  EXPECT_TRUE(worker.Finished());  // nothing started
  std::atomic<int> runs{0};
  ASSERT_TRUE(worker.Start([&](const win32::StopSignal&) { ++runs; }));
  EXPECT_FALSE(worker.Start([&](const win32::StopSignal&) { ++runs; }));
  ASSERT_TRUE(worker.Join());
  EXPECT_EQ(runs.load(), 1);
}

// After the reset, the job's stored copy holds the last reference; ThreadStart clears the job on
// the worker, which frees the record before the thread ends.
TEST(WorkerThread, TheJobsCapturesAreReleasedOnItsThread) {
  // A record handed to the job goes when the job ends, not when its owner does.
  std::atomic<int> freed{0};
  win32::WorkerThread worker;
  auto record = std::make_shared<CountedPayload>(freed);
  ASSERT_TRUE(worker.Start([record](const win32::StopSignal&) {}));
  record.reset();
  ASSERT_TRUE(worker.Join(10000));
  EXPECT_EQ(freed.load(), 1);
}

// ---- Posted payloads

TEST(PostedPayload, TheHandlerTakesWhatTheWorkerPosted) {
  // The payloads are taken in the order they were posted, and none stays pending afterwards.
  UiWindow ui;
  win32::WorkerThread worker;
  ASSERT_TRUE(worker.Start([&](const win32::StopSignal&) {
    for (const char* text : {"one", "two", "three"})
      win32::PostPayload(ui.get(), kPayloadMessage, 0, std::make_unique<std::string>(text));
  }));
  ASSERT_TRUE(worker.Join(10000));
  MSG pending;
  while (::PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&pending);
  EXPECT_EQ(ui.payloadsTaken, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(win32::PendingPayloads(ui.get()), 0u);
}

// Posting to a destroyed window fails, so PostPayload returns false and the payload is freed at
// once.
TEST(PostedPayload, APayloadWhosePostFailsIsFreedAtOnce) {
  std::atomic<int> freed{0};
  UiWindow ui;
  HWND gone = ui.get();
  ui.Destroy();
  EXPECT_FALSE(win32::PostPayload(gone, kPayloadMessage, 0,
                                  std::make_unique<CountedPayload>(freed)));
  EXPECT_EQ(freed.load(), 1);
  EXPECT_EQ(win32::PendingPayloads(gone), 0u);
}

// Destroying the window sends WM_NCDESTROY, where DiscardPayloads frees all three before their
// messages are handled.
TEST(PostedPayload, PayloadsOfAWindowDestroyedBeforeHandlingThemAreFreed) {
  std::atomic<int> freed{0};
  UiWindow ui;
  HWND window = ui.get();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(win32::PostPayload(window, kPayloadMessage, 0,
                                   std::make_unique<CountedPayload>(freed)));
  EXPECT_EQ(win32::PendingPayloads(window), 3u);
  EXPECT_EQ(freed.load(), 0);
  ui.Destroy();  // the three messages are never handled
  EXPECT_EQ(freed.load(), 3);
  EXPECT_EQ(win32::PendingPayloads(window), 0u);
  // Drains whatever is left in the test thread's queue.
  MSG pending;
  while (::PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&pending);
}

// Peeking removes the message without dispatching it, so TakePayload can be tried by hand with a
// wrong window, a stray value, the right pair and then a repeat.
TEST(PostedPayload, OnlyAPayloadPostedToThisWindowAndNotYetTakenIsHandedOut) {
  UiWindow first, second;
  ASSERT_TRUE(win32::PostPayload(first.get(), kPayloadMessage, 0,
                                 std::make_unique<std::string>("mine")));
  MSG posted{};
  ASSERT_TRUE(::PeekMessageA(&posted, first.get(), kPayloadMessage, kPayloadMessage, PM_REMOVE));
  EXPECT_FALSE(win32::TakePayload<std::string>(second.get(), posted.lParam));  // other window
  EXPECT_FALSE(win32::TakePayload<std::string>(first.get(), 12345));           // stray value
  auto taken = win32::TakePayload<std::string>(first.get(), posted.lParam);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, "mine");
  EXPECT_FALSE(win32::TakePayload<std::string>(first.get(), posted.lParam));  // taken once
}

// ---- The guard at a callback's edge

TEST(CallbackGuard, AnExceptionBecomesAReportAndTheFallback) {
  FailureRecord record;
  // The throw is reported with its place and text, and the fallback 5 is returned instead.
  int answer = win32::CallGuarded("enum callback", 5, []() -> int {
    throw std::runtime_error("bad entry");
  });
  EXPECT_EQ(answer, 5);
  // RunGuarded returns true when the callable returns, and false when it threw.
  EXPECT_TRUE(win32::RunGuarded("hook", [] {}));
  EXPECT_FALSE(win32::RunGuarded("hook", [] { throw std::logic_error("hooked"); }));
  auto reports = record.Taken();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].where, "enum callback");
  EXPECT_EQ(reports[0].what, "bad entry");
  EXPECT_EQ(reports[1].where, "hook");
  EXPECT_EQ(reports[1].what, "hooked");
}

TEST(CallbackGuard, AReporterThatThrowsDoesNotEscape) {
  // The previous reporter is returned and put back afterwards; even with a reporter that throws,
  // the fallback 9 comes back.
  auto previous = win32::SetFailureReporter([](const char*, const char*) { throw 1; });
  EXPECT_EQ(win32::CallGuarded("callback", 9, []() -> int { throw 2; }), 9);
  win32::SetFailureReporter(previous);
}

}  // namespace
