#include "transfer/status_session.h"

#include <string>

#include "transfer/internet_error.h"
#include "transfer/progress_messages.h"
#include "transfer/status_text.h"
#include "win32/resources.h"

namespace transfer {

StatusSession::StatusSession(const char* agent, DWORD accessType, const char* proxy,
                             const char* proxyBypass, DWORD flags)
    : session_(::InternetOpenA(agent, accessType, proxy, proxyBypass, flags)) {
  if (!session_) throw InternetError::FromLastError("InternetOpenA");
  // Children inherit the callback when they are created: set it before any.
  ::InternetSetStatusCallbackA(session_.get(), &StatusSession::Callback);
}

StatusSession::~StatusSession() {
  // Closing the session sends its last notifications: nobody is listening now.
  statusWindow_ = nullptr;
  session_.reset();
}

void CALLBACK StatusSession::Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                      DWORD length) {
  // Only handles made by a StatusSession carry a context; the context is the
  // session itself.
  if (context == 0) return;
  reinterpret_cast<StatusSession*>(context)->OnStatusCallback(context, status, info, length);
}

void StatusSession::OnStatusCallback(DWORD_PTR, DWORD status, const void* info,
                                     DWORD length) noexcept {
  // WinINet calls us from inside its own calls: nothing may escape into it.
  try {
    HWND window = statusWindow_;
    if (!window) return;
    std::string information;
    if (StatusCarriesText(status))
      information = StatusInfoText(static_cast<const char*>(info), length);
    std::string text = FormatStatusText(win32::LoadResString(StatusStringId(status)), information);
    ::SendMessageA(window, WMU_STATUS_TEXT, kSessionStatusText,
                   reinterpret_cast<LPARAM>(text.c_str()));
  } catch (...) {
  }
}

}  // namespace transfer
