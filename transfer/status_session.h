#pragma once
// The WinINet session of the server connection. It turns WinINet's status
// notifications into texts for the progress dialog: each notification's
// string from the resource library, sent as WMU_STATUS_TEXT (kind 0) to the
// status window. Without a status window the texts are dropped.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <mutex>
#include <string>

#include "win32/handles.h"

namespace transfer {

class StatusSession {
 public:
  // InternetOpenA with these arguments; throws InternetError when it fails.
  // The proxy texts may be null.
  StatusSession(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                DWORD flags);
  // Closes the session handle, and with it any connection still open on it.
  ~StatusSession();
  StatusSession(const StatusSession&) = delete;
  StatusSession& operator=(const StatusSession&) = delete;

  HINTERNET Handle() const noexcept { return session_.get(); }

  // The window that receives the status texts; null drops them. Set from any
  // thread: the dialog sets it while a worker's call reports.
  void SetStatusWindow(HWND window) noexcept {
    statusWindow_ = window;
    ++windowChanges_;
  }
  HWND StatusWindow() const noexcept { return statusWindow_; }

  // The context value that connections and requests of this session carry:
  // it leads the status notifications of every handle back to this object.
  DWORD_PTR Context() const noexcept { return reinterpret_cast<DWORD_PTR>(this); }

  // One status notification, on the thread that made the WinINet call (any
  // thread: the worker's, or the dialog's when it closes a request). The
  // text is sent synchronously, so it may live on this stack. A text equal
  // to the one sent just before to the same window is not sent again.
  void OnStatusCallback(DWORD_PTR context, DWORD status, const void* info, DWORD length) noexcept;

 private:
  static void CALLBACK Callback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                DWORD length);

  // The last text sent, and to which setting of the window. A body brings
  // two notifications per read; sending the same text again would change
  // nothing on the screen but cost a thread switch each.
  struct LastText {
    unsigned windowChange = ~0u;
    unsigned stringId = 0;
    std::string information;
  };
  // True when the text is new and now recorded as the last one sent.
  bool RecordIfNew(unsigned windowChange, unsigned stringId, const std::string& information);

  std::atomic<HWND> statusWindow_{nullptr};
  std::atomic<unsigned> windowChanges_{0};
  // Notifications come from the worker's calls and from closes on the
  // dialog's thread (a stop closes the pending request) at the same time.
  // The lock guards only this record, never a send: the receiving thread
  // may itself be closing a handle and so be reporting.
  std::mutex lastTextLock_;
  LastText lastText_;
  win32::InternetHandle session_;
};

}  // namespace transfer
