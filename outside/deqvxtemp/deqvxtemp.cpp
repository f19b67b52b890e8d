// deqvxtemp.exe: empties the update client's work folder at program exit.
//   deqvxtemp.exe FOLDER
// Deletes everything inside FOLDER (the folder itself stays). Refuses, with
// exit code 2 and nothing deleted, a folder it cannot resolve, one that is
// not a folder, a drive's root, any path whose upper-case text lacks
// "DUVERUR", and a folder reached through a link or junction. Inside, a link
// or junction is removed as a link: what it points to is never entered.
// Exit codes: 0 emptied, 1 some entries could not be deleted, 2 refused.
#include <windows.h>

#include <string>

#include "folder_rules.h"
#include "win32/handles.h"

namespace {

constexpr int kEmptied = 0;
constexpr int kSomeLeft = 1;
constexpr int kRefused = 2;

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

// The path as the file system resolves it (links followed); the path itself
// on a system that cannot tell (before Windows Vista); empty when it cannot
// be opened.
std::string FinalPath(const std::string& folder) {
  static const auto finalPathOf = win32::GetEntryPoint<FinalPathFunction>(
      ::GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
  win32::FileHandle handle(::CreateFileA(folder.c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  if (!handle) return {};
  if (!finalPathOf) return folder;
  char path[MAX_PATH * 2] = {};
  DWORD length = finalPathOf(handle.get(), path, sizeof path, 0);
  if (length == 0 || length >= sizeof path) return {};
  std::string text(path, length);
  if (text.rfind("\\\\?\\", 0) == 0) text = text.substr(4);
  return text;
}

bool SamePath(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// No part of the path from its drive down may be a link: a junction on the
// way would make "inside the folder" mean somewhere else.
bool ReachedWithoutLinks(const std::string& fullPath) {
  for (size_t at = fullPath.find('\\', 3); ; at = fullPath.find('\\', at + 1)) {
    std::string part = fullPath.substr(0, at);
    DWORD attributes = ::GetFileAttributesA(part.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLink(attributes)) return false;
    if (at == std::string::npos) break;
  }
  // Links the system does not flag (a Unix symbolic link under Wine) show
  // when the resolved path differs from the written one.
  std::string resolved = FinalPath(fullPath);
  return !resolved.empty() && SamePath(resolved, fullPath);
}

class Emptier {
 public:
  explicit Emptier(std::string self) : self_(std::move(self)) {}
  bool allDeleted = true;

  // Deletes the contents of `folder` (ends in "\"), whose resolved path is
  // `resolved`.
  void Empty(const std::string& folder, const std::string& resolved) {
    WIN32_FIND_DATAA entry{};
    win32::FindHandle find(::FindFirstFileA((folder + "*").c_str(), &entry));
    if (!find) return;
    do {
      std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesA(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(path, resolved + "\\" + name, IsLink(entry.dwFileAttributes));
      else if (SamePath(path, self_))
        continue;  // a running program cannot delete itself; the client does it afterwards
      else
        Note(::DeleteFileA(path.c_str()));
    } while (::FindNextFileA(find.get(), &entry));
  }

 private:
  void RemoveFolder(const std::string& path, const std::string& expected, bool flaggedLink) {
    // A folder that resolves anywhere but where it stands is a link: remove
    // the link itself and never look inside.
    if (!flaggedLink && SamePath(FinalPath(path), expected)) Empty(path + "\\", expected);
    if (::RemoveDirectoryA(path.c_str())) return;
    Note(::DeleteFileA(path.c_str()));
  }
  void Note(BOOL deleted) {
    if (!deleted) allDeleted = false;
  }

  std::string self_;
};

}  // namespace

int main() {
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string argument = cleanup::FolderArgument(::GetCommandLineA(), self);
  if (argument.empty()) return kRefused;

  char full[MAX_PATH] = {};
  char* filePart = nullptr;
  DWORD length = ::GetFullPathNameA(argument.c_str(), MAX_PATH, full, &filePart);
  if (length == 0 || length >= MAX_PATH) return kRefused;
  std::string folder(full, length);
  // Short names would never match the resolved path: compare long ones.
  char longPath[MAX_PATH] = {};
  DWORD longLength = ::GetLongPathNameA(folder.c_str(), longPath, MAX_PATH);
  if (longLength > 0 && longLength < MAX_PATH) folder.assign(longPath, longLength);
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();

  if (!cleanup::MayEmpty(folder)) return kRefused;
  DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return kRefused;
  if (!ReachedWithoutLinks(folder)) return kRefused;

  Emptier emptier(self);
  emptier.Empty(folder + "\\", folder);
  return emptier.allDeleted ? kEmptied : kSomeLeft;
}
