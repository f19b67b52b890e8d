#include "win32/resources.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace win32 {
namespace {
std::atomic<HMODULE> resourceModule{nullptr};
}

void SetResourceModule(HMODULE module) { resourceModule = module; }

HMODULE ResourceModule() {
  HMODULE m = resourceModule;
  return m ? m : ::GetModuleHandleA(nullptr);
}

std::string LoadResString(UINT id) {
  // A string table entry is at most 4097 characters; read it with room to spare
  // and grow once if it filled the buffer.
  std::string text(1024, '\0');
  for (;;) {
    int n = ::LoadStringA(ResourceModule(), id, text.data(), static_cast<int>(text.size()));
    if (n <= 0) return {};
    if (static_cast<size_t>(n) < text.size() - 1) {
      text.resize(n);
      return text;
    }
    text.resize(text.size() * 4);
  }
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(n + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(n);
  }
  va_end(args);
  return out;
}

}  // namespace win32
