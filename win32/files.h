#pragma once
// Small file and path helpers shared by every subsystem.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/handles.h"

namespace win32 {

// Path buffers hold MAX_PATH (260) characters with the terminating NUL: a
// path of 260 characters or more is refused like a failing system call.
constexpr size_t kMaxPath = MAX_PATH;
inline bool FitsPathBuffer(const std::string& path) { return path.size() < kMaxPath; }

// For a system call that writes a text into a path buffer and returns its
// length (GetTempPathA, GetModuleFileNameA, ...): call(buffer, kMaxPath).
// Nullopt when the call fails (0) or the text does not fit (kMaxPath or more).
template <typename Call>
std::optional<std::string> TextFromPathBuffer(Call call) {
  char buffer[kMaxPath];
  DWORD length = call(buffer, static_cast<DWORD>(kMaxPath));
  if (length == 0 || length >= kMaxPath) return std::nullopt;
  return std::string(buffer, length);
}

// The longest folder path we create: CreateDirectoryA on Windows refuses more
// than 248 characters (MAX_PATH less room for an 8.3 file name), and a folder
// must leave room for the names of its files. Wine does not refuse them, so
// the limit is ours to keep. One final "\" is not counted.
constexpr size_t kMaxFolderPath = MAX_PATH - 12;
bool FitsFolderLimit(const std::string& folder);

// The folders a path names, from the left, without its root: "C:\a\b"
// and "C:\a\b\" give "C:\a", "C:\a\b"; "\\server\share\x" gives
// "\\server\share\x". A relative or drive-less path has every named level;
// a network path without a share has none. Doubled backslashes name nothing.
std::vector<std::string> FolderLevels(const std::string& path);

// What CreateFolder makes and what it counts as failure. Every level looks
// first: an existing folder is left alone, a file in the way always fails.
struct FolderCreation {
  enum class Levels { Every, LastOnly };
  Levels levels = Levels::Every;
  // A level CreateDirectoryA refuses fails the call; otherwise the walk
  // goes on and the caller looks at what is there.
  bool failureCounts = false;
  // A path longer than kMaxFolderPath fails before anything is made.
  bool keepFolderLimit = false;
  // Given to every CreateDirectoryA call.
  SECURITY_ATTRIBUTES* security = nullptr;
  // The last level must be made by this call: one that exists already, or
  // that another program makes meanwhile, fails. For a folder that must not
  // be shared with whoever made it first, so it is asked for at once: the
  // system's answer, not a look beforehand, says who made it.
  bool lastMustBeNew = false;
};

struct FolderResult {
  bool ok = true;
  std::string failedLevel;  // the level that ended the walk, when not ok
  DWORD error = ERROR_SUCCESS;  // the system's code for that level, when it gave one
};

// The one way our programs create folders (tests may make their own).
FolderResult CreateFolder(const std::string& path, const FolderCreation& how = {});

// The directory entry of a path, found by a file search on the exact path.
std::optional<WIN32_FIND_DATAA> FindEntry(const std::string& path);
inline bool PathExists(const std::string& path) { return FindEntry(path).has_value(); }
bool IsFolder(const std::string& path);
std::optional<uint64_t> EntrySize(const std::string& path);

// Appends text in text mode ("at"): each "\n" reaches the disk as CR LF.
// Returns false when the file cannot be opened or written.
bool AppendText(const std::string& path, const std::string& text);

// Creates the file if it is missing and closes it at once (write access,
// the given share mode, open-always, normal attributes).
bool TouchFile(const std::string& path, DWORD shareMode);

// A file we have just written, or are about to replace, may be held for a
// moment by a virus scanner or an indexer: the system then answers with a
// sharing violation or access denied. Such a call is tried again for a
// while before its failure counts; the whole wait stays short enough that a
// file held for good costs the user no more than a blink.
constexpr DWORD kHeldFileWaitMs = 750;   // in all, from the first try
constexpr DWORD kHeldFilePauseMs = 50;   // between two tries
bool IsHeldFileError(DWORD code);

// Calls `attempt` (which returns something that tests false on failure and
// leaves the system's code in GetLastError) until it succeeds, fails for
// another reason, or the wait is over. The last try's code is kept.
template <typename Attempt>
auto RetryWhileHeld(Attempt attempt) -> decltype(attempt()) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    auto result = attempt();
    if (result) return result;
    const DWORD code = ::GetLastError();
    if (!IsHeldFileError(code) || ::GetTickCount() - start >= kHeldFileWaitMs) {
      ::SetLastError(code);
      return result;
    }
    ::Sleep(kHeldFilePauseMs);
  }
}

// CreateFileA, MoveFileExA and DeleteFileA through RetryWhileHeld. On
// failure GetLastError holds the system's code.
FileHandle OpenFileRetrying(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                            DWORD attributes = FILE_ATTRIBUTE_NORMAL);
bool MoveFileRetrying(const std::string& from, const std::string& to, DWORD flags);
bool DeleteFileRetrying(const std::string& path);

// Folder part of a path, up to and not including its last backslash (empty
// when there is none); a backslash inside a double-byte character is not one.
std::string FolderOf(const std::string& path);

}  // namespace win32
