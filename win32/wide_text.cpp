/*
 * Converts ANSI code-page text to UTF-16, giving nothing when it is too long or does not convert.
 */
#include "win32/wide_text.h"

#include <windows.h>

namespace win32 {

std::optional<std::wstring> WideText(const std::string& text, size_t limit) {
  if (text.size() > limit) return std::nullopt;
  std::wstring wide(limit + 1, L'\0');
  int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(),
                                     static_cast<int>(wide.size()));
  if (length <= 0) return std::nullopt;
  // The returned length counts the terminating null, which resize drops.
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

}  // namespace win32
