#include "transfer/server_session.h"

#include "env/settings_store.h"
#include "env/settings_values.h"
#include "transfer/dial_up.h"
#include "transfer/internet_error.h"
#include "transfer/server_address.h"
#include "transfer/transfer_timeouts.h"
#include "win32/resources.h"

namespace transfer {
namespace {

// Stores the registry text in the member and returns that member, so the reference stays valid as
// long as the session. An empty read, which is also what any read failure gives, takes the
// fallback.
const std::string& LoadOrDefault(std::string& member, const char* valueName,
                                 const char* fallback) {
  member = ServerSession::ReadSettingString(env::kSettingsKey, valueName, HKEY_LOCAL_MACHINE);
  if (member.empty()) member = fallback;
  return member;
}

}  // namespace

// A direct session on the system's preconfigured Internet access, with no proxy texts.
ServerSession::ServerSession()
    : session_(std::make_unique<StatusSession>(kDirectAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                               nullptr, 0)) {}

// The same proxy text serves as both proxy and bypass list, and responses are not cached.
ServerSession::ServerSession(const std::string& proxyText)
    : session_(std::make_unique<StatusSession>(kProxyAgent, INTERNET_OPEN_TYPE_PROXY,
                                               proxyText.c_str(), proxyText.c_str(),
                                               INTERNET_FLAG_DONT_CACHE)) {}

// The connection closes before its session, and no hang-up is offered.
ServerSession::~ServerSession() {
  CloseConnection();
  session_.reset();
}

// For example, "gate" and 3128 give "gate:3128".
std::string ServerSession::ProxyText(const std::string& proxyName, uint16_t proxyPort) {
  return win32::Format("%s:%d", proxyName.c_str(), static_cast<int>(proxyPort));
}

std::string ServerSession::ReadSettingString(const std::string& subKey,
                                             const std::string& valueName, HKEY root) {
  return env::ReadTextValue(subKey, valueName, root);
}

const std::string& ServerSession::LoadServerName() {
  return LoadOrDefault(serverName_, "ServerName", env::kDefaultServerName);
}
const std::string& ServerSession::LoadUserName() {
  return LoadOrDefault(userName_, "Username", env::kDefaultUserName);
}
const std::string& ServerSession::LoadPassword() {
  return LoadOrDefault(password_, "Password", env::kDefaultPassword);
}

bool ServerSession::Connect() {
  try {
    // After Disconnect, or without a session, this fails with ERROR_INVALID_HANDLE recorded.
    if (!open_ || !session_) throw InternetError("InternetConnectA", ERROR_INVALID_HANDLE);
    auto address = ParseServerAddress(serverName_);
    if (!address) throw InternetError("InternetConnectA", ERROR_INTERNET_INVALID_URL);
    // A repeated Connect drops the earlier connection, unmarking it before its handle closes.
    CloseConnection();
    connection_.reset(::InternetConnectA(session_->Handle(), address->host.c_str(),
                                         address->port, userName_.c_str(), password_.c_str(),
                                         INTERNET_SERVICE_HTTP, 0, session_->Context()));
    if (!connection_) throw InternetError::FromLastError("InternetConnectA");
    // Marked only on success, so SecureRequestFlags gives TLS flags to this connection's requests.
    if (address->secure) secureMark_.emplace(connection_.get());
    ApplyTransferTimeouts(connection_.get());
    lastConnectError_ = 0;
    return true;
  } catch (const InternetError& error) {
    lastConnectError_ = error.Code();
    return false;
  }
}

void ServerSession::Disconnect(bool offerHangUp) {
  // The status window is cleared first, then the connection closes before the session. open_ goes
  // false last, so a later Connect fails.
  if (!open_) return;
  // The window that showed our texts may be gone by now.
  SetStatusWindow(nullptr);
  CloseConnection();
  session_.reset();
  if (offerHangUp) OfferHangUp();
  open_ = false;
}

void ServerSession::SetStatusWindow(HWND window) {
  if (session_) session_->SetStatusWindow(window);
}

HWND ServerSession::StatusWindow() const {
  return session_ ? session_->StatusWindow() : nullptr;
}

std::unique_ptr<ServerSession> ReplaceSession(std::unique_ptr<ServerSession> old) {
  if (!old) return nullptr;
  // Read before the old session is deleted, because the new session is built from them.
  const bool useProxy = old->UsesProxy();
  const std::string proxyName = old->GetProxyName();
  const uint16_t proxyPort = old->GetProxyPort();
  old->Disconnect(false);
  old.reset();
  auto fresh = useProxy
                   ? std::make_unique<ServerSession>(ServerSession::ProxyText(proxyName, proxyPort))
                   : std::make_unique<ServerSession>();
  fresh->SetUseProxy(useProxy);
  fresh->SetProxyName(proxyName);
  fresh->SetProxyPort(proxyPort);
  fresh->LoadServerName();
  fresh->LoadPassword();
  fresh->LoadUserName();
  // The result is not checked here: a failure leaves GetConnection null and LastConnectError set.
  fresh->Connect();
  return fresh;
}

}  // namespace transfer
