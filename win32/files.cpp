/*
 * Path and file helpers over the ANSI Win32 calls. Each function here that takes a path first
 * refuses an empty path or one too long for a MAX_PATH buffer. CreateFolder splits a path with
 * FolderLevels and walks its levels from the root outwards, passing over folders that already
 * exist. The Retrying wrappers hand their system call to RetryWhileHeld, so a file held for a
 * moment by another program is tried again before the failure counts.
 */
#include "win32/files.h"

#include <cstdio>
#include <memory>

#include "win32/code_page_text.h"
#include "win32/handles.h"

namespace win32 {

namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

std::optional<WIN32_FIND_DATAA> FindEntry(const std::string& path) {
  if (path.empty() || !FitsPathBuffer(path)) return std::nullopt;
  WIN32_FIND_DATAA data{};
  FindHandle find(::FindFirstFileA(path.c_str(), &data));
  if (!find) return std::nullopt;
  return data;
}

bool IsFolder(const std::string& path) {
  if (path.empty() || !FitsPathBuffer(path)) return false;
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<uint64_t> EntrySize(const std::string& path) {
  auto entry = FindEntry(path);
  if (!entry) return std::nullopt;
  // The two 32-bit halves are joined; for example, high 1 and low 5 give 4294967301.
  return (static_cast<uint64_t>(entry->nFileSizeHigh) << 32) | entry->nFileSizeLow;
}

bool AppendText(const std::string& path, const std::string& text) {
  if (path.empty() || !FitsPathBuffer(path)) return false;
  // The deleter closes the file on the early returns.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "at"), &std::fclose);
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // The file is released before fclose so it is closed exactly once. A failing close, for example
  // a flush that did not reach the disk, fails the call just as a short write does.
  return (std::fclose(file.release()) == 0) && written;
}

bool TouchFile(const std::string& path, DWORD shareMode) {
  if (path.empty() || !FitsPathBuffer(path)) return false;
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, shareMode, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

bool FitsFolderLimit(const std::string& folder) {
  size_t length = folder.size();
  // One trailing backslash is not counted: "C:\a\" is measured as 4 characters.
  if (EndsWithChar(folder, '\\')) --length;
  return length <= kMaxFolderPath;
}

std::vector<std::string> FolderLevels(const std::string& path) {
  std::vector<std::string> levels;
  size_t from = 0;
  // For a network path, the server and share parts are skipped. In "\\srv\sh\x" the server ends at
  // 5 and the share at 8, so the walk starts at 9 and yields only the whole path.
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    size_t server = FindChar(path, kBackslash, 2);
    if (server == std::string::npos || server == 2) return levels;
    size_t share = FindChar(path, kBackslash, server + 1);
    if (share == std::string::npos || share == server + 1) return levels;
    from = share + 1;
  } else if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
    from = 3;
  }
  // For "C:\a\b\" starting at 3: the backslash at 4 yields "C:\a", the one at 6 yields "C:\a\b",
  // and the end at 7 adds nothing. An empty segment, as from a doubled backslash, is never pushed.
  for (size_t at = FindChar(path, kBackslash, from);; at = FindChar(path, kBackslash, at + 1)) {
    size_t end = at == std::string::npos ? path.size() : at;
    if (end > from) levels.push_back(path.substr(0, end));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return levels;
}

FolderResult CreateFolder(const std::string& path, const FolderCreation& how) {
  // The limit is checked before anything is made, so a too-long path leaves the disk untouched.
  if (how.keepFolderLimit && !FitsFolderLimit(path)) return {false, path};
  std::vector<std::string> levels;
  if (how.levels == FolderCreation::Levels::Every)
    levels = FolderLevels(path);
  else
    levels.push_back(path);
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    // Only the final level, and only with lastMustBeNew, skips the look. CreateDirectoryA's own
    // answer then decides whether this call made it.
    const bool mustBeNew = how.lastMustBeNew && i + 1 == levels.size();
    if (!mustBeNew) {
      DWORD attributes = ::GetFileAttributesA(level.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // A non-folder in the way ends the walk whatever failureCounts says.
        return {false, level, ERROR_ALREADY_EXISTS};
      }
    }
    if (!::CreateDirectoryA(level.c_str(), how.security)) {
      const DWORD error = ::GetLastError();
      // Without failureCounts, a refused level is passed over and the walk goes on to the next
      // level.
      if (how.failureCounts || mustBeNew) return {false, level, error};
    }
  }
  return {};
}

bool IsHeldFileError(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_LOCK_VIOLATION;
}

FileHandle OpenFileRetrying(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                            DWORD attributes) {
  // FileHandle tests false on INVALID_HANDLE_VALUE, which is how RetryWhileHeld sees a failed
  // open.
  return RetryWhileHeld([&] {
    return FileHandle(
        ::CreateFileA(path.c_str(), access, share, nullptr, disposition, attributes, nullptr));
  });
}

bool MoveFileRetrying(const std::string& from, const std::string& to, DWORD flags) {
  return RetryWhileHeld([&] { return ::MoveFileExA(from.c_str(), to.c_str(), flags) != FALSE; });
}

bool DeleteFileRetrying(const std::string& path) {
  return RetryWhileHeld([&] { return ::DeleteFileA(path.c_str()) != FALSE; });
}

std::string FolderOf(const std::string& path) {
  // With no backslash the result is empty. "C:\x" gives "C:", with no trailing backslash.
  auto cut = FindLastChar(path, kBackslash);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace win32
