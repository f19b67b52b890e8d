#include "env/path_text.h"

#include <cctype>

namespace env {

std::string AddTrailingBackslash(const std::string& text) {
  if (text.empty() || text.back() == '\\') return text;
  return text + '\\';
}

std::string StripTrailing(const std::string& text, char c) {
  auto end = text.find_last_not_of(c);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string ToUpper(const std::string& text) {
  std::string out = text;
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace env
