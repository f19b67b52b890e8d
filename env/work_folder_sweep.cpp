#include "env/work_folder_sweep.h"

#include <optional>
#include <vector>

#include "env/path_text.h"
#include "env/reparse_points.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace env {
namespace {

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct Entry {
  std::string path;
  bool folder = false;
};

// Everything below `folder`, each folder after its contents, and the newest
// write time met. Links are listed as entries, not walked into.
void Walk(const std::string& folder, std::vector<Entry>& entries, ULONGLONG& newest) {
  WIN32_FIND_DATAA found{};
  win32::FindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if (Ticks(found.ftLastWriteTime) > newest) newest = Ticks(found.ftLastWriteTime);
    const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool isLink = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (isFolder && !isLink) Walk(path, entries, newest);
    entries.push_back({path, isFolder});
  } while (::FindNextFileA(find.get(), &found));
}

// A file a running program has open, or runs from, refuses to be opened for
// deletion by anyone else.
bool InUse(const Entry& entry) {
  if (entry.folder) return false;
  win32::FileHandle held(::CreateFileA(entry.path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return !held;
}

bool Remove(const Entry& entry) {
  ::SetFileAttributesA(entry.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return entry.folder ? ::RemoveDirectoryA(entry.path.c_str()) != 0
                      : ::DeleteFileA(entry.path.c_str()) != 0;
}

std::optional<ULONGLONG> WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return std::nullopt;
  return Ticks(data.ftLastWriteTime);
}

}  // namespace

int RemoveOldWorkFolders(const std::string& parent, const FILETIME& now) {
  const std::string base = StripTrailing(parent, '\\');
  // A link on the way would turn these deletions into deletions elsewhere
  // (the levels above are the system's).
  if (IsReparsePoint(base) || IsReparsePoint(win32::FolderOf(base))) return 0;
  const ULONGLONG limit = Ticks(now) > kOldWorkFolderAge ? Ticks(now) - kOldWorkFolderAge : 0;
  int removed = 0;
  for (int n = 1; n <= 100; ++n) {
    const std::string folder = base + "\\qvx" + std::to_string(n);
    std::optional<ULONGLONG> newest = WriteTime(folder);
    if (!newest) continue;  // missing, a file, or a link: not a folder of ours to empty
    std::vector<Entry> entries;
    Walk(folder, entries, *newest);
    if (*newest >= limit) continue;
    bool held = false;
    for (const Entry& entry : entries) held = held || InUse(entry);
    if (held) continue;
    for (const Entry& entry : entries) Remove(entry);
    if (::RemoveDirectoryA(folder.c_str())) ++removed;
  }
  return removed;
}

}  // namespace env
