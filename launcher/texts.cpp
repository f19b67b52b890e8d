/*
 * Loads display texts, preferring the current resource library's string and falling back to the
 * launcher's own string table when that one is empty.
 */
#include "launcher/texts.h"

#include "win32/resources.h"

namespace launcher {

std::string OwnText(UINT id) {
  char text[1024];
  int n = ::LoadStringA(::GetModuleHandleA(nullptr), id, text, sizeof text);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string LibraryText(UINT libraryId, UINT ownId) {
  std::string text = win32::LoadResString(libraryId);
  return text.empty() ? OwnText(ownId) : text;
}

}  // namespace launcher
