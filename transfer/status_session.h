#pragma once
// The WinINet session of the server connection. It turns WinINet's status
// notifications into texts for the progress dialog: each notification's
// string from the resource library, sent as WMU_STATUS_TEXT (kind 0) to the
// status window. Without a status window the texts are dropped.
#include <windows.h>
#include <wininet.h>

#include <atomic>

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
  void SetStatusWindow(HWND window) noexcept { statusWindow_ = window; }
  HWND StatusWindow() const noexcept { return statusWindow_; }

  // The context value that connections and requests of this session carry:
  // it leads the status notifications of every handle back to this object.
  DWORD_PTR Context() const noexcept { return reinterpret_cast<DWORD_PTR>(this); }

  // One status notification, on the thread that made the WinINet call. The
  // text is sent synchronously, so it may live on this stack.
  void OnStatusCallback(DWORD_PTR context, DWORD status, const void* info, DWORD length) noexcept;

 private:
  static void CALLBACK Callback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                DWORD length);

  std::atomic<HWND> statusWindow_{nullptr};
  win32::InternetHandle session_;
};

}  // namespace transfer
