#include "env/path_text.h"

namespace env {

std::string AddTrailingBackslash(const std::string& text) {
  if (text.empty() || win32::EndsWithChar(text, '\\')) return text;
  return text + '\\';
}

std::string StripTrailing(const std::string& text, char c) {
  const win32::LeadBytes& lead = win32::ProcessLeadBytes();
  size_t keep = 0;  // the end of the last character that is not `c`
  for (size_t at = 0; at < text.size();) {
    size_t length = win32::CharLength(text, at, lead);
    if (length == 2 || text[at] != c) keep = at + length;
    at += length;
  }
  return text.substr(0, keep);
}

}  // namespace env
