#pragma once
// Text of the process's code page as UTF-16, for the system's interfaces
// that take wide text only (the task schedulers, COM).
#include <cstddef>
#include <optional>
#include <string>

namespace win32 {

// Nothing when the text is longer than `limit` characters (a cut path would
// name another file) or does not convert.
std::optional<std::wstring> WideText(const std::string& text, size_t limit);

}  // namespace win32
