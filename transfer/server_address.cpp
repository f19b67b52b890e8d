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

// True, with the scheme taken off `text`, when it starts with `scheme`
// ("https://"); schemes are compared without regard to case.
bool TakeScheme(std::string& text, const std::string& scheme) {
  if (text.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  text.erase(0, scheme.size());
  return true;
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(const std::string& setting) {
  ServerAddress address;
  std::string text = setting;
  if (TakeScheme(text, "https://")) {
    address.secure = true;
    address.port = kDefaultSecureServerPort;
  } else {
    TakeScheme(text, "http://");
  }
  // Any other scheme leaves its "://" behind, which no port or host takes.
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
