#include "transfer/worker_link.h"

#include <memory>
#include <vector>

#include "transfer/progress_messages.h"
#include "win32/posted_payload.h"

namespace transfer {

namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

bool WorkerLink::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || stopped_) return false;
  return ::PostMessageA(dialog_, message, wParam, lParam) != FALSE;
}

bool WorkerLink::PostFileName(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || stopped_) return false;
  return win32::PostPayload(dialog_, WMU_STATUS_TEXT, kFileNameText,
                            std::make_unique<std::string>(text));
}

LRESULT WorkerLink::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || stopped_) return 0;
  }
  // Not under the lock: the dialog's thread takes it while handling this. A
  // dialog that ends meanwhile ignores the message (its handlers check).
  return ::SendMessageA(dialog_, message, wParam, lParam);
}

bool WorkerLink::StopRequested() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stopped_;
}

void WorkerLink::NoteFailure(DWORD code) {
  std::lock_guard<std::mutex> guard(lock_);
  failure_ = code;
}

DWORD WorkerLink::Failure() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failure_;
}

void WorkerLink::NoteRefusal(const std::string& file, const std::string& reason) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!refusals_.empty() && refusals_.back().file == file && refusals_.back().reason == reason)
    ++refusals_.back().attempts;
  else
    refusals_.push_back({file, reason});
}

std::vector<WorkerLink::Refusal> WorkerLink::Refusals() const {
  std::lock_guard<std::mutex> guard(lock_);
  return refusals_;
}

bool WorkerLink::Write(HANDLE file, const char*& data, DWORD& size, DWORD* error) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopped_) {
    *error = ERROR_CANCELLED;
    return false;
  }
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(file, data, size, &written, nullptr)) {
      *error = ::GetLastError();
      return false;
    }
    if (written == 0) {  // no error, yet nothing moved: treat as a failing write
      *error = ERROR_WRITE_FAULT;
      return false;
    }
    data += written;
    size -= written;
  }
  *error = 0;
  return true;
}

void WorkerLink::TrackFile(HANDLE file) {
  Send(WMU_TRACK_FILE, 0, reinterpret_cast<LPARAM>(file));
}

void WorkerLink::CloseFile(win32::FileHandle& file) {
  if (!file) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (file.get() == fileClosedByStop_) {
    file.release();
    fileClosedByStop_ = INVALID_HANDLE_VALUE;
    return;
  }
  if (trackedFile_ == file.get()) trackedFile_ = INVALID_HANDLE_VALUE;
  file.reset();
}

bool WorkerLink::SetPendingRequest(HINTERNET request) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!stopped_ || !request) {
      pendingRequest_ = request;
      return true;
    }
    // Already closed: the one the stop took, offered again for a retry.
    if (request == requestClosedByStop_) return false;
    // The stop came between two requests: this one would wait on the server
    // with nobody left to close it.
    requestClosedByStop_ = request;
  }
  ::InternetCloseHandle(request);
  return false;
}

bool WorkerLink::RequestClosedByStop(HINTERNET request) const {
  std::lock_guard<std::mutex> guard(lock_);
  return request && request == requestClosedByStop_;
}

void WorkerLink::SetWorkerThread(DWORD threadId) {
  std::lock_guard<std::mutex> guard(lock_);
  workerThread_ = threadId;
}

void WorkerLink::SetTrackedFile(HANDLE file) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopped_) return;  // the worker keeps and closes a file registered too late
  trackedFile_ = file;
}

HANDLE WorkerLink::TrackedFile() const {
  std::lock_guard<std::mutex> guard(lock_);
  return trackedFile_;
}

void WorkerLink::Stop() {
  HINTERNET request = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopped_) return;
    stopped_ = true;
    if (trackedFile_ != INVALID_HANDLE_VALUE && trackedFile_ != nullptr) {
      ::CloseHandle(trackedFile_);
      fileClosedByStop_ = trackedFile_;
      trackedFile_ = INVALID_HANDLE_VALUE;
    }
    // Taken over under the lock: from here the worker gives the handle up
    // without closing it (RequestClosedByStop), and as it stays open until
    // the close below, its value cannot be handed to a new request first.
    request = pendingRequest_;
    requestClosedByStop_ = pendingRequest_;
    pendingRequest_ = nullptr;
  }
  // Outside the lock: the close reports through the status callback, which
  // sends to the dialog, and may wait inside WinINet for the worker's call.
  if (request) ::InternetCloseHandle(request);
  ClosePrompts();
}

void WorkerLink::ClosePrompts() {
  DWORD thread;
  {
    std::lock_guard<std::mutex> guard(lock_);
    thread = workerThread_;
  }
  // A prompt the worker shows (disk full, connection failure, its
  // confirmation) would keep it from seeing the stop: close it, as the
  // user's close box would. The worker then sees the stop and ends.
  if (thread) {
    std::vector<HWND> windows;
    ::EnumThreadWindows(thread, &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) ::PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

void WorkerLink::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = false;
}

bool WorkerLink::IsOpen() const {
  std::lock_guard<std::mutex> guard(lock_);
  return open_;
}

}  // namespace transfer
