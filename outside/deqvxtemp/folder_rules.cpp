/*
 * Reads the folder argument from the clean-up program's command line and decides, from a path's
 * text alone, whether a resolved full path may be emptied. Both functions compare without regard
 * to case by matching upper-case copies.
 */
#include "folder_rules.h"

#include <algorithm>
#include <cctype>

namespace cleanup {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  // Only spaces are trimmed; tabs stay part of the argument.
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string FolderArgument(const std::string& line, const std::string& self) {
  std::string rest;
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    // An opening quote with no closing one gives an empty argument.
    rest = close == std::string::npos ? std::string() : line.substr(close + 1);
  } else if (!self.empty() && Upper(line.substr(0, self.size())) == Upper(self) &&
             (line.size() == self.size() || line[self.size()] == ' ')) {
    // For example, the line "C:\Qv Tools\deqvxtemp.exe D:\Duverur" with self "c:\qv
    // tools\deqvxtemp.exe" leaves " D:\Duverur", which is then trimmed to the folder.
    rest = line.substr(self.size());
  } else {
    size_t blank = line.find(' ');
    rest = blank == std::string::npos ? std::string() : line.substr(blank);
  }
  rest = Trim(rest);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
    rest = rest.substr(1, rest.size() - 2);
  return rest;
}

bool MayEmpty(const std::string& fullPath) {
  // Only "X:\something": a drive letter, a colon, a backslash and a name.
  if (fullPath.size() < 4) return false;
  if (!std::isalpha(static_cast<unsigned char>(fullPath[0])) || fullPath[1] != ':' ||
      fullPath[2] != '\\')
    return false;
  std::string below = fullPath.substr(3);
  while (!below.empty() && below.back() == '\\') below.pop_back();
  // A bare root such as "C:\" or "C:\\" has nothing below it and is refused.
  if (below.empty()) return false;
  return Upper(fullPath).find("DUVERUR") != std::string::npos;
}

}  // namespace cleanup
