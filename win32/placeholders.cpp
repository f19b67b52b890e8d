/*
 * Copies the text one character at a time, putting the next value in place of each "%s" and a
 * single "%" in place of "%%".
 */
#include "win32/placeholders.h"

namespace win32 {

std::string FillPlaceholders(const std::string& text, std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(text.size());
  auto next = values.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: "50%% of %s" with {"x"} gives "50% of x"; a "%" at the very end is kept as it is.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      if (next != values.end()) out += *next++;
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace win32
