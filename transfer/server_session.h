#pragma once
// The update client's link to its one update server: the WinINet session
// (direct, or through a named proxy), the HTTP connection to the server, and
// the account and proxy settings used to make them.
//
// Calling order of an update run: construct (with or without proxy),
// SetProxyName + SetUseProxy(true) or SetUseProxy(false), LoadServerName,
// LoadPassword, LoadUserName, SetProxyPort, then Connect (on the connect
// worker). Disconnect before deleting to offer the dial-up hang-up.
#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "transfer/secure_connections.h"
#include "transfer/status_session.h"
#include "win32/handles.h"

namespace transfer {

class ServerSession {
 public:
  // The agent strings of the two kinds of session.
  static constexpr const char* kDirectAgent = "Cadrelle";
  static constexpr const char* kProxyAgent = "DEDE - MFC Sample App";

  // The system's configured Internet access. Throws InternetError when
  // WinINet cannot open a session.
  ServerSession();
  // Through the proxy `proxyText` ("host:port", see ProxyText), which is also
  // the bypass list. Throws InternetError.
  explicit ServerSession(const std::string& proxyText);
  // Closes what is still open, without offering the hang-up.
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // "%s:%d" of the proxy host and port.
  static std::string ProxyText(const std::string& proxyName, uint16_t proxyPort);

  // Each reads its value of the client's key (ServerName, Username,
  // Password); an empty or missing value gives the default. Returns the text kept.
  const std::string& LoadServerName();
  const std::string& LoadUserName();
  const std::string& LoadPassword();
  // Set the same texts without the registry (tools and tests).
  void SetServerName(std::string text) { serverName_ = std::move(text); }
  void SetUserName(std::string text) { userName_ = std::move(text); }
  void SetPassword(std::string text) { password_ = std::move(text); }
  const std::string& ServerName() const { return serverName_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }

  void SetProxyName(std::string name) { proxyName_ = std::move(name); }
  std::string GetProxyName() const { return proxyName_; }
  void SetUseProxy(bool useProxy) { useProxy_ = useProxy; }
  bool UsesProxy() const { return useProxy_; }
  void SetProxyPort(uint16_t port) { proxyPort_ = port; }
  uint16_t GetProxyPort() const { return proxyPort_; }

  // Makes the HTTP connection to ServerName (port 80, 443 for an "https://"
  // name, or the port it names) with the account; every request on a
  // connection to an "https://" name goes over TLS. False when WinINet refuses or the name cannot be a
  // server; LastConnectError then holds the code. No request is sent yet, so
  // an unreachable server shows only on the first request.
  bool Connect();
  DWORD LastConnectError() const { return lastConnectError_; }
  // The HTTP connection, or null.
  HINTERNET GetConnection() const { return connection_.get(); }

  // Once only: closes the connection and the session, then, when asked,
  // offers to hang up the dial-up connections. A second call does nothing.
  void Disconnect(bool offerHangUp);
  bool IsOpen() const { return open_; }

  // The window that receives the session's status texts (null: none).
  void SetStatusWindow(HWND window);
  HWND StatusWindow() const;
  StatusSession* Session() const { return session_.get(); }

  // The settings reader shared with the settings store: the text of a
  // registry value, empty on any failure.
  static std::string ReadSettingString(const std::string& subKey, const std::string& valueName,
                                       HKEY root);

 private:
  std::string serverName_;
  std::string password_;
  std::string userName_;
  bool useProxy_ = false;
  uint16_t proxyPort_ = 0;
  std::string proxyName_;
  bool open_ = true;
  DWORD lastConnectError_ = 0;
  // Declared session first: the connection closes before its session.
  std::unique_ptr<StatusSession> session_;
  win32::InternetHandle connection_;
  // Declared after the connection: unmarked before the handle closes.
  std::optional<SecureConnectionMark> secureMark_;

  void CloseConnection() {
    secureMark_.reset();
    connection_.reset();
  }
};

// The retry path after a failed transfer: a fresh session made like `old`
// (the same proxy choice, name and port), with the settings loaded again
// and Connect called. `old` is disconnected without the hang-up offer and
// deleted first. The caller checks GetConnection of the result. Throws
// InternetError when WinINet cannot open the new session; null for a null `old`.
std::unique_ptr<ServerSession> ReplaceSession(std::unique_ptr<ServerSession> old);

}  // namespace transfer
