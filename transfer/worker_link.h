#pragma once
// The line between a progress dialog and its one worker thread, shared by
// both (the dialog keeps it, the worker holds a reference until it ends).
//
// It settles the three things two threads could otherwise get wrong:
// - Messages: the worker posts only while the dialog is open. The dialog
//   closes the line before it ends, under the same lock as every post, so no
//   message from the worker reaches a dialog that has ended (nor a window
//   that later got the same handle).
// - The file being written: the dialog tracks it (WMU_TRACK_FILE). A write
//   happens under the lock and only while no stop was requested; a stop
//   closes the tracked file under that lock. So once Stop() has returned the
//   worker can no longer write, and every file is closed exactly once: by
//   the dialog when it was tracked at the stop, otherwise by the worker.
// - The pending network request: a stop closes it, so that a read waiting on
//   the server can return. The worker then does not close it again. A
//   request registered after the stop is closed at once, so that nothing is
//   sent or read on it. The close itself happens outside the lock: WinINet
//   reports it through the status callback, which talks to the dialog.
#include <windows.h>
#include <wininet.h>

#include <mutex>
#include <string>
#include <vector>

#include "transfer/internet_error.h"
#include "win32/handles.h"

namespace transfer {

class WorkerLink {
 public:
  explicit WorkerLink(HWND dialog) : dialog_(dialog) {}
  WorkerLink(const WorkerLink&) = delete;
  WorkerLink& operator=(const WorkerLink&) = delete;

  // The dialog's window: owner of the worker's prompts.
  HWND Dialog() const { return dialog_; }

  // ---- Worker side

  // PostMessage to the dialog while it is open; false once it has ended.
  bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // WMU_STATUS_TEXT kind 2: the text travels as a posted payload, so the
  // worker may drop its copy at once.
  bool PostFileName(const std::string& text);
  // SendMessage to the dialog while it is open (registrations); 0 otherwise.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // True from the confirmed Cancel on: the worker posts nothing more and
  // changes nothing more.
  bool StopRequested() const;

  // Writes the `size` bytes at `data` to `file`, unless a stop was requested
  // (then false with ERROR_CANCELLED in *error). False with the system's
  // error when a write fails; `data` and `size` then describe what is left.
  bool Write(HANDLE file, const char*& data, DWORD& size, DWORD* error);

  // Registers the file with the dialog (WMU_TRACK_FILE, sent) before the
  // first write; INVALID_HANDLE_VALUE is sent for a file that did not open.
  void TrackFile(HANDLE file);
  // Closes the worker's file, unless the dialog closed it at a stop: then
  // only the worker's ownership is given up.
  void CloseFile(win32::FileHandle& file);

  // The request being sent or whose body is being read; a stop closes it.
  // Call with null when the worker is about to close it itself (see
  // CloseRequest); PendingRequest below does both for a scope. After a stop
  // a request is not registered but closed at once (it then counts as
  // closed by the stop), and the result is false: the worker must not use it.
  bool SetPendingRequest(HINTERNET request);
  // True when the stop already closed `request`; the worker must then give
  // up its ownership without closing it.
  bool RequestClosedByStop(HINTERNET request) const;

  // The error code of the worker's last failed network call, for the
  // caller's log once the dialog has ended; 0 when none failed.
  void NoteFailure(DWORD code);
  DWORD Failure() const;

  // A file that arrived but was refused (longer than its limit, or failing
  // a check), and why, for the caller's log once the dialog has ended. The
  // same file refused again for the same reason counts one more attempt.
  struct Refusal {
    std::string file;
    std::string reason;
    int attempts = 1;
  };
  void NoteRefusal(const std::string& file, const std::string& reason);
  std::vector<Refusal> Refusals() const;

  // The worker's thread, whose prompts a stop closes.
  void SetWorkerThread(DWORD threadId);

  // ---- Dialog side (user-interface thread)

  // WMU_TRACK_FILE handler: the file the worker is writing now.
  void SetTrackedFile(HANDLE file);
  HANDLE TrackedFile() const;
  // The confirmed Cancel: no more writes, no more posts; closes the tracked
  // file and the pending request; closes any prompt the worker shows.
  void Stop();
  // Closes the windows the worker's thread shows (its prompts).
  void ClosePrompts();
  // The dialog ends: nothing is posted or sent to it any more.
  void Close();
  bool IsOpen() const;

 private:
  mutable std::mutex lock_;
  HWND dialog_;
  bool open_ = true;
  bool stopped_ = false;
  HANDLE trackedFile_ = INVALID_HANDLE_VALUE;
  // A file the stop closed, so that the worker's close skips it.
  HANDLE fileClosedByStop_ = INVALID_HANDLE_VALUE;
  HINTERNET pendingRequest_ = nullptr;
  HINTERNET requestClosedByStop_ = nullptr;
  DWORD workerThread_ = 0;
  DWORD failure_ = 0;
  std::vector<Refusal> refusals_;
};

// The request registered as pending (see SetPendingRequest) for as long as
// the guard lives: while it is sent and while its body is read, on every
// way out, an exception included. After a stop the request is closed and
// the guard throws InternetError (ERROR_INTERNET_OPERATION_CANCELLED), as
// the call on a request closed by the stop would fail.
class PendingRequest {
 public:
  PendingRequest(WorkerLink& link, HINTERNET request) : link_(link) {
    if (!link_.SetPendingRequest(request))
      throw InternetError("stopped before the request", ERROR_INTERNET_OPERATION_CANCELLED);
  }
  ~PendingRequest() { link_.SetPendingRequest(nullptr); }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

 private:
  WorkerLink& link_;
};

}  // namespace transfer
