#pragma once
// Test support: paths of an exact length for the limits of folder names.
#include <algorithm>
#include <string>

namespace testing_support {

// `base` followed by folder names of at most 100 characters, "\" between
// them, to exactly `length` characters (at least base's length plus two).
inline std::string PathOfLength(std::string path, size_t length) {
  while (path.size() < length) {
    size_t remaining = length - path.size();
    if (remaining == 1) {
      path += 'd';  // lengthen the last name rather than end on "\"
      break;
    }
    path += '\\';
    path += std::string(std::min<size_t>(100, remaining - 1), 'd');
  }
  return path;
}

}  // namespace testing_support
