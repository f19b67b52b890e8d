#include "dialogs/proxy_host.h"

#include <cstdlib>

namespace dialogs {

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

bool ValidateProxyHost(const std::string& text) {
  if (text.empty()) return false;
  // Anything with a letter is a host name, provided it starts with one.
  for (char c : text)
    if (IsLetter(c)) return IsLetter(text.front());
  // Otherwise a dotted address of exactly four groups.
  if (text.front() == '.' || text.back() == '.' || text.back() == '-') return false;
  int dots = 0;
  std::string group;
  int values[4] = {0, 0, 0, 0};
  for (char c : text) {
    if (c == '.') {
      if (group.empty()) return false;  // two dots in a row
      values[dots] = std::atoi(group.c_str());
      group.clear();
      if (++dots > 3) return false;
      continue;
    }
    if (!(c >= '0' && c <= '9') && c != '-') return false;
    group += c;
    if (group.size() > 3 || std::atoi(group.c_str()) > 255) return false;
  }
  if (dots != 3 || group.empty()) return false;
  values[3] = std::atoi(group.c_str());
  for (char c : text)
    if (c == '-') return false;  // a hyphen has no place in an address
  return values[0] || values[1] || values[2] || values[3];
}

bool IsUsableProxyText(const std::string& text) {
  return !text.empty() && text.find_first_of(":/=") == std::string::npos &&
         ValidateProxyHost(text);
}

bool IsUsablePortText(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  long port = std::strtol(text.c_str(), nullptr, 10);
  return port >= 1 && port <= 65535;
}

}  // namespace dialogs
