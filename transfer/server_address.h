#pragma once
// The update server's address as the ServerName setting gives it: a host
// name, optionally followed by ":" and a port ("updates.example.com:8080"),
// optionally preceded by a scheme: "https://" reaches the server over TLS,
// "http://" (or none) in plain HTTP. Without a port the server is reached on
// port 443 over TLS, else on port 80.
#include <cstdint>
#include <optional>
#include <string>

namespace transfer {

inline constexpr uint16_t kDefaultServerPort = 80;
inline constexpr uint16_t kDefaultSecureServerPort = 443;
// Longest host name the name service accepts.
inline constexpr size_t kMaxHostNameLength = 255;

struct ServerAddress {
  std::string host;
  uint16_t port = kDefaultServerPort;
  // Every request goes over TLS, its certificate checked.
  bool secure = false;
};

// Nothing when the text cannot name a server: a scheme other than "http://"
// or "https://" (in any case); an empty host, a host longer than
// kMaxHostNameLength or holding spaces, control characters, "/", "@" or "\"
// (so no path and no user); a port that is empty, not all decimal digits, 0
// or above 65535.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

}  // namespace transfer
