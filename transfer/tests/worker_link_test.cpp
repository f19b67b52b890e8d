// The line between the progress dialog and its worker: nothing reaches a
// dialog that has ended, no write happens after a stop, and the file being
// written is closed exactly once, by whichever side holds it at the stop.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "testing/scratch.h"
#include "transfer/internet_error.h"
#include "transfer/progress_messages.h"
#include "transfer/status_session.h"
#include "transfer/worker_link.h"
#include "win32/handles.h"
#include "win32/posted_payload.h"

namespace {

using testing_support::ScratchFolder;
using transfer::WorkerLink;

bool IsOpenHandle(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

win32::FileHandle OpenForWriting(const std::string& path) {
  return win32::FileHandle(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A window that counts what reaches it.
class CountingWindow {
 public:
  CountingWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QvLinkTestWindow";
    ::RegisterClassA(&windowClass);
    window_ = ::CreateWindowA("QvLinkTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CountingWindow() { ::DestroyWindow(window_); }
  HWND Handle() const { return window_; }
  int Received() {
    MSG message;
    while (::PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    return received_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CountingWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message >= WM_USER) {
      ++self->received_;
      if (message == transfer::WMU_STATUS_TEXT && wParam == transfer::kFileNameText)
        win32::TakePayload<std::string>(window, lParam);
      return 1;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
  int received_ = 0;
};

TEST(WorkerLinkTest, NothingReachesADialogThatHasEnded) {
  CountingWindow window;
  WorkerLink link(window.Handle());
  EXPECT_TRUE(link.Post(transfer::WMU_PROGRESS, 10, transfer::kStepAdvance));
  EXPECT_TRUE(link.PostFileName("a.bin"));
  EXPECT_EQ(link.Send(transfer::WMU_STATUS_TEXT, transfer::kFileNamesFollow), 1);
  EXPECT_EQ(window.Received(), 3);
  link.Close();
  EXPECT_FALSE(link.Post(transfer::WMU_DONE));
  EXPECT_FALSE(link.PostFileName("b.bin"));
  EXPECT_EQ(link.Send(transfer::WMU_TRACK_FILE), 0);
  EXPECT_EQ(window.Received(), 3);
  EXPECT_EQ(win32::PendingPayloads(window.Handle()), 0u) << "a refused text is freed at once";
}

TEST(WorkerLinkTest, AStopEndsPostsAndWrites) {
  ScratchFolder scratch;
  CountingWindow window;
  WorkerLink link(window.Handle());
  win32::FileHandle file = OpenForWriting(scratch.Path("f"));
  link.Stop();
  EXPECT_TRUE(link.StopRequested());
  EXPECT_FALSE(link.Post(transfer::WMU_CANCELLED));
  const char* data = "abc";
  DWORD size = 3, error = 0;
  EXPECT_FALSE(link.Write(file.get(), data, size, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANCELLED));
  EXPECT_EQ(SizeOf(scratch.Path("f")), 0u);
  EXPECT_EQ(window.Received(), 0);
}

// The stop closes the tracked file; the worker's later close must not close
// whatever now has the same handle value.
TEST(WorkerLinkTest, AFileTheStopClosedIsNotClosedAgainByTheWorker) {
  ScratchFolder scratch;
  WorkerLink link(nullptr);
  win32::FileHandle written = OpenForWriting(scratch.Path("written"));
  const HANDLE value = written.get();
  link.SetTrackedFile(value);
  link.Stop();
  EXPECT_FALSE(IsOpenHandle(value)) << "closed by the stop";
  win32::FileHandle other = OpenForWriting(scratch.Path("other"));  // may reuse the value
  link.CloseFile(written);
  EXPECT_FALSE(written) << "the worker gave its ownership up";
  EXPECT_TRUE(IsOpenHandle(other.get())) << "the other file is still open";
}

TEST(WorkerLinkTest, AFileTheWorkerClosedIsNotClosedAgainByTheStop) {
  ScratchFolder scratch;
  WorkerLink link(nullptr);
  win32::FileHandle written = OpenForWriting(scratch.Path("written"));
  link.SetTrackedFile(written.get());
  link.CloseFile(written);
  EXPECT_EQ(link.TrackedFile(), INVALID_HANDLE_VALUE);
  win32::FileHandle other = OpenForWriting(scratch.Path("other"));
  link.Stop();
  EXPECT_TRUE(IsOpenHandle(other.get()));
}

TEST(WorkerLinkTest, AStopClosesThePendingRequestOnce) {
  HINTERNET session = ::InternetOpenA("link test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_TRUE(session);
  WorkerLink link(nullptr);
  link.SetPendingRequest(session);
  link.Stop();
  EXPECT_TRUE(link.RequestClosedByStop(session));
  EXPECT_FALSE(link.RequestClosedByStop(nullptr));
}

// A session, a connection and one request on it, nothing sent; the
// session's notifications go to its status window.
struct RequestOnLoopback {
  RequestOnLoopback()
      : session("link test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0),
        connection(::InternetConnectA(session.Handle(), "127.0.0.1", 9, "", "",
                                      INTERNET_SERVICE_HTTP, 0, session.Context())) {
    if (connection)
      request = ::HttpOpenRequestA(connection.get(), "GET", "/a.bin", "HTTP/1.0", nullptr,
                                   nullptr, INTERNET_FLAG_RELOAD, session.Context());
  }
  transfer::StatusSession session;
  win32::InternetHandle connection;
  HINTERNET request = nullptr;  // closed by the link in these tests
};

// A window that counts the session's notifications and, as the dialog does
// when it handles one, asks the link something.
class ClosingWatcher {
 public:
  explicit ClosingWatcher(WorkerLink& link) : link_(link) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QvLinkClosingWatcher";
    ::RegisterClassA(&windowClass);
    window_ = ::CreateWindowA("QvLinkClosingWatcher", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ClosingWatcher() { ::DestroyWindow(window_); }
  HWND Handle() const { return window_; }
  std::atomic<int> notifications{0};

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ClosingWatcher*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message == transfer::WMU_STATUS_TEXT) {
      self->link_.IsOpen();
      ++self->notifications;
      return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
  WorkerLink& link_;
  HWND window_ = nullptr;
};

// The stop came after the worker let go of one request and before it
// registered the next: that one is closed when it is registered, and the
// worker is told not to use it; offered again, it is not closed twice.
TEST(WorkerLinkTest, ARequestRegisteredAfterTheStopIsClosedAtOnce) {
  RequestOnLoopback loopback;
  ASSERT_TRUE(loopback.request);
  WorkerLink link(nullptr);
  ClosingWatcher watcher(link);
  link.Stop();
  loopback.session.SetStatusWindow(watcher.Handle());
  for (int offer = 0; offer < 2; ++offer) {
    try {
      transfer::PendingRequest pending(link, loopback.request);
      ADD_FAILURE() << "registered after the stop";
    } catch (const transfer::InternetError& error) {
      EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
    }
    EXPECT_TRUE(link.RequestClosedByStop(loopback.request));
    EXPECT_EQ(watcher.notifications, 1) << "closed once, when it was first offered";
  }
  loopback.session.SetStatusWindow(nullptr);
}

// The stop closes the pending request, and WinINet reports the close to the
// dialog, which may ask the link something while it handles that: the link
// must not be held across the close. Stop runs on a second thread so that
// the dialog's window can answer; a link held across the close would never
// let Stop return.
TEST(WorkerLinkTest, AStopClosesTheRequestWithoutHoldingTheLink) {
  RequestOnLoopback loopback;
  ASSERT_TRUE(loopback.request);
  WorkerLink link(nullptr);
  ClosingWatcher watcher(link);
  loopback.session.SetStatusWindow(watcher.Handle());
  link.SetPendingRequest(loopback.request);
  std::atomic<bool> stopped{false};
  // A deadlock cannot be waited out; it is reported and the program ends.
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !stopped; ++i) ::Sleep(50);
    if (stopped) return;
    std::printf("FAILED: Stop() did not return within 10 s: the link is held across the close\n");
    std::fflush(stdout);
    ::TerminateProcess(::GetCurrentProcess(), 3);
  });
  std::thread dialogSide([&] {
    link.Stop();
    stopped = true;
  });
  MSG message;
  while (!stopped) {
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    ::Sleep(1);
  }
  dialogSide.join();
  watchdog.join();
  EXPECT_TRUE(link.RequestClosedByStop(loopback.request));
  EXPECT_GE(watcher.notifications, 1) << "the close was reported to the window";
  loopback.session.SetStatusWindow(nullptr);
}

// A worker writing as fast as it can while the dialog stops it at a random
// moment: once Stop has returned, the file never grows again, and the file is
// closed by the stop alone.
TEST(WorkerLinkTest, NoWriteLandsAfterTheStopReturned) {
  ScratchFolder scratch;
  std::mt19937 random(12345);
  const std::string chunk(4096, 'w');
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const std::string path = scratch.Path("f" + std::to_string(round));
    auto link = std::make_shared<WorkerLink>(nullptr);
    win32::FileHandle file = OpenForWriting(path);
    const HANDLE value = file.get();
    link->SetTrackedFile(value);
    std::atomic<int> writes{0};
    std::atomic<bool> releasedWithoutClosing{false};
    std::thread worker([&, link] {
      for (;;) {
        const char* data = chunk.data();
        DWORD size = static_cast<DWORD>(chunk.size()), error = 0;
        if (!link->Write(value, data, size, &error)) break;
        ++writes;
      }
      link->CloseFile(file);
      releasedWithoutClosing = !file;
    });
    ::Sleep(random() % 4);
    link->Stop();
    const uint64_t sizeAtStop = SizeOf(path);
    worker.join();
    EXPECT_EQ(SizeOf(path), sizeAtStop);
    EXPECT_EQ(sizeAtStop, static_cast<uint64_t>(writes) * chunk.size());
    EXPECT_TRUE(releasedWithoutClosing) << "the stop closed it; the worker must not again";
  }
}

}  // namespace
