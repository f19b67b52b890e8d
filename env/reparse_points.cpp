/*
 * Looks for reparse points by asking the system for each entry's attributes, never by opening a
 * path through one. IsReparsePoint is the single check. FindReparseLevel applies it to the top
 * folder and then to each folder level of a relative path. FindReparsePoint walks the whole tree
 * below a folder, descending only into plain folders.
 */
#include "env/reparse_points.h"

#include <windows.h>

#include "env/path_text.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace env {

bool IsReparsePoint(const std::string& path) {
  const std::string entry = StripTrailing(path, '\\');
  const DWORD attributes = ::GetFileAttributesA(entry.c_str());
  // A missing or unreadable path gives INVALID_FILE_ATTRIBUTES, so it counts as no reparse point.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::optional<std::string> FindReparseLevel(const std::string& folder,
                                            const std::string& relativePath) {
  const std::string top = StripTrailing(folder, '\\');
  if (IsReparsePoint(top)) return top;
  // FolderLevels knows a double-byte character's second byte from a "\\".
  for (const std::string& level : win32::FolderLevels(win32::FolderOf(relativePath))) {
    // Each level is joined to the stripped top folder, so no path built here carries a doubled
    // separator.
    const std::string path = top + "\\" + level;
    if (IsReparsePoint(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> FindReparsePoint(const std::string& folder) {
  const std::string top = StripTrailing(folder, '\\');
  if (IsReparsePoint(top)) return top;
  WIN32_FIND_DATAA entry{};
  win32::FindHandle find(::FindFirstFileA((top + "\\*").c_str(), &entry));
  if (!find) return std::nullopt;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = top + "\\" + name;
    // The find data carries the attributes of the entry itself, so a link is reported here and
    // never entered; only folders that are not links are searched further.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return path;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (auto found = FindReparsePoint(path)) return found;
    }
  } while (::FindNextFileA(find.get(), &entry));
  return std::nullopt;
}

}  // namespace env
