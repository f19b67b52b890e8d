#include "transfer/status_session.h"

#include <mutex>
#include <set>
#include <string>

#include "transfer/internet_error.h"
#include "transfer/progress_messages.h"
#include "transfer/status_text.h"
#include "transfer/transfer_timeouts.h"
#include "win32/callback_guard.h"
#include "win32/resources.h"

namespace transfer {
namespace {

// The sessions alive now. A request may outlive its session (the retry path
// replaces the session before it lets go of the old request): a notification
// whose context names a session that is gone is dropped, not dispatched into
// freed memory.
std::mutex& LiveSessionsLock() {
  static std::mutex lock;
  return lock;
}
std::set<const StatusSession*>& LiveSessions() {
  static std::set<const StatusSession*> sessions;
  return sessions;
}

bool IsLive(const StatusSession* session) {
  std::lock_guard<std::mutex> hold(LiveSessionsLock());
  return LiveSessions().count(session) != 0;
}

}  // namespace

StatusSession::StatusSession(const char* agent, DWORD accessType, const char* proxy,
                             const char* proxyBypass, DWORD flags)
    : session_(::InternetOpenA(agent, accessType, proxy, proxyBypass, flags)) {
  if (!session_) throw InternetError::FromLastError("InternetOpenA");
  // Before any connection or request: they take the session's values.
  ApplyTransferTimeouts(session_.get());
  // Children inherit the callback when they are created: set it before any.
  {
    std::lock_guard<std::mutex> hold(LiveSessionsLock());
    LiveSessions().insert(this);
  }
  ::InternetSetStatusCallbackA(session_.get(), &StatusSession::Callback);
}

StatusSession::~StatusSession() {
  // Closing the session sends its last notifications: nobody is listening now.
  statusWindow_ = nullptr;
  session_.reset();
  std::lock_guard<std::mutex> hold(LiveSessionsLock());
  LiveSessions().erase(this);
}

void CALLBACK StatusSession::Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                      DWORD length) {
  // Only handles made by a StatusSession carry a context; the context is the
  // session itself.
  auto* session = reinterpret_cast<StatusSession*>(context);
  // Not under the lock: the text is sent to another thread's window, which
  // may itself be making or ending a session.
  if (context == 0 || !IsLive(session)) return;
  session->OnStatusCallback(context, status, info, length);
}

void StatusSession::OnStatusCallback(DWORD_PTR, DWORD status, const void* info,
                                     DWORD length) noexcept {
  // WinINet calls us from inside its own calls: nothing may escape into it.
  win32::RunGuarded("internet status callback", [&] {
    const unsigned windowChange = windowChanges_;
    HWND window = statusWindow_;
    if (!window) return;
    const unsigned stringId = StatusStringId(status);
    std::string information;
    if (StatusCarriesText(status))
      information = StatusInfoText(static_cast<const char*>(info), length);
    if (!RecordIfNew(windowChange, stringId, information)) return;
    std::string text = FormatStatusText(win32::LoadResString(stringId), information);
    ::SendMessageA(window, WMU_STATUS_TEXT, kSessionStatusText,
                   reinterpret_cast<LPARAM>(text.c_str()));
  });
}

bool StatusSession::RecordIfNew(unsigned windowChange, unsigned stringId,
                                const std::string& information) {
  std::lock_guard<std::mutex> hold(lastTextLock_);
  if (windowChange == lastText_.windowChange && stringId == lastText_.stringId &&
      information == lastText_.information)
    return false;
  lastText_.windowChange = windowChange;
  lastText_.stringId = stringId;
  lastText_.information = information;
  return true;
}

}  // namespace transfer
