#include "transfer/server_address.h"

namespace transfer {
namespace {

bool IsHostCharacter(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '/' && c != '\\' && c != '@' && c != ':' && c != '?' &&
         c != '#';
}

std::optional<uint16_t> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
  ServerAddress address;
  auto colon = text.find(':');
  address.host = text.substr(0, colon);
  if (colon != std::string::npos) {
    auto port = ParsePort(text.substr(colon + 1));
    if (!port) return std::nullopt;
    address.port = *port;
  }
  if (address.host.empty() || address.host.size() > kMaxHostNameLength) return std::nullopt;
  for (unsigned char c : address.host)
    if (!IsHostCharacter(c)) return std::nullopt;
  return address;
}

}  // namespace transfer
