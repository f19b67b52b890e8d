/*
 * Reads the parts of one catalogue line (a bracketed header name, or the key and value around the
 * first "=") as views into the caller's text, and builds new strings for replacement and removal.
 * The views stay valid only while the text they point into lives.
 */
#include "catalogue/catalogue_text.h"

namespace catalogue {

std::optional<std::string_view> HeaderName(std::string_view line) {
  // Two characters at least, so "[]" is a header with the empty name.
  if (line.size() < 2 || line.front() != '[' || !win32::EndsWithChar(line, ']')) return std::nullopt;
  return line.substr(1, line.size() - 2);
}

bool IsHeaderOf(std::string_view line, std::string_view section) {
  auto name = HeaderName(line);
  return name && EqualsIgnoreCase(*name, section);
}

std::string_view KeyOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view ValueOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position without advancing, so the text comes back
  // unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (;;) {
    size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string RemoveAll(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char x : text)
    if (x != c) out.push_back(x);
  return out;
}

}  // namespace catalogue
