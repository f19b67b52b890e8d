/*
 * Reads the owner and DACL of a path and of every folder above it, and hands them to JudgeLevels
 * for a verdict. PathLevels splits a rooted path into levels from the path up to its root, and
 * SystemSource reads each level as SDDL text for ParseSddl. CheckInstallationPath also reads the
 * system folder's levels so that SystemEquivalents can count its controllers as trusted.
 */
#include "env/installation_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "env/path_text.h"
#include "win32/handles.h"
#include "win32/security.h"
#include "win32/windows_version.h"

namespace env {

namespace {

using win32::FindChar;
using win32::kBackslash;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:\" is 3, "\\server\share\" its full length (also without the final
// "\"); 0 when the path has no root.
size_t RootLength(const std::string& path) {
  // A drive root is a letter, a colon and a backslash: "C:\data" gives 3.
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    size_t server = FindChar(path, kBackslash, 2);
    // The server name must be non-empty and followed by more text, so "\\srv\" gives 0.
    if (server == std::string::npos || server == 2 || server + 1 >= path.size()) return 0;
    size_t share = FindChar(path, kBackslash, server + 1);
    // An empty share name, as in "\\srv\\x", is no root.
    if (share == server + 1) return 0;
    // "\\srv\share\dir" gives 12 and "\\srv\share" its full length, 11.
    return share == std::string::npos ? path.size() : share + 1;
  }
  return 0;
}

class SystemSource : public FolderSecuritySource {
 public:
  LevelState Read(const std::string& path) const override {
    LevelState level;
    level.path = path;
    // A final "\" would describe a link's target, not the link.
    const std::string entry = path.size() > 3 ? StripTrailing(path, '\\') : path;
    const DWORD attributes = ::GetFileAttributesA(entry.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      // A missing level comes back with exists false and no readError.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return level;
      // Something is there that cannot be looked at: not to be trusted.
      level.exists = true;
      level.readError = error;
      return level;
    }
    level.exists = true;
    level.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A link's list is never read; the judge sees only isLink.
    if (level.isLink) return level;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD error = ::GetNamedSecurityInfoA(entry.c_str(), SE_FILE_OBJECT, parts, nullptr, nullptr,
                                          &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
      level.readError = error;
      return level;
    }
    win32::LocalMem heldDescriptor(descriptor);
    // The system's own text of the list: the judge reads that one form,
    // the same that the tests give it.
    char* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, parts,
                                                                &text, nullptr)) {
      level.readError = ::GetLastError();
      return level;
    }
    win32::LocalMem heldText(text);
    level.security = ParseSddl(text);
    // Text that ParseSddl cannot read counts as an unreadable descriptor.
    if (!level.security) {
      level.readError = ERROR_INVALID_SECURITY_DESCR;
    } else if (!dacl) {
      // No list lets everybody in; Wine writes it as an empty list ("D:"),
      // which would let nobody in.
      level.security->hasDacl = false;
      level.security->dacl.clear();
    }
    return level;
  }

  std::string SystemFolder() const override {
    char folder[MAX_PATH + 1] = {};
    UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    // A length of 0 (failure) or MAX_PATH or more (too small a buffer) gives an empty string, and
    // CheckInstallationPath then adds no system equivalents.
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
  }

  // NT version 6 is Vista, so earlier systems report false.
  bool OwnerRightsHonoured() const override { return win32::IsNtVersionAtLeast(6); }
};

std::vector<LevelState> ReadLevels(const std::string& path, const FolderSecuritySource& source) {
  std::vector<LevelState> levels;
  // One LevelState per level, in PathLevels order, with the path first and its root last.
  for (const std::string& level : PathLevels(path)) levels.push_back(source.Read(level));
  return levels;
}

}  // namespace

const FolderSecuritySource& SystemFolderSecurity() {
  // A single shared instance, since SystemSource has no fields and Read is const.
  static const SystemSource source;
  return source;
}

std::vector<std::string> PathLevels(const std::string& path) {
  const size_t root = RootLength(path);
  // Relative paths and forms like "C:x" have no root and give an empty list.
  if (root == 0) return {};
  std::vector<std::string> levels;
  std::string level = path;
  while (level.size() > root && win32::EndsWithChar(level, '\\')) level.pop_back();
  for (;;) {
    levels.push_back(level);
    // The loop stops once the root itself has been pushed: "C:\a\b" gives "C:\a\b", "C:\a", "C:\".
    if (level.size() <= root) break;
    const size_t cut = win32::FindLastChar(level, kBackslash);
    if (cut == std::string::npos) break;
    // The root keeps its "\"; any other level is named without one.
    level.resize(cut + 1 <= root ? root : cut);
  }
  return levels;
}

FolderVerdict CheckInstallationPath(const std::string& path, const FolderSecuritySource& source) {
  // A path without a root is refused before anything is read.
  if (PathLevels(path).empty()) {
    FolderVerdict verdict;
    verdict.faultPath = path;
    verdict.reason = path + ": not a full path";
    return verdict;
  }
  std::set<std::string> equivalents;
  const std::string systemFolder = source.SystemFolder();
  if (!systemFolder.empty()) equivalents = SystemEquivalents(ReadLevels(systemFolder, source));
  return JudgeLevels(ReadLevels(path, source), equivalents, source.OwnerRightsHonoured());
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  // Trailing backslashes on the folder are ignored, and both sides are upper-cased before
  // comparing.
  const std::string top = ToUpper(StripTrailing(folder, '\\'));
  if (top.empty()) return false;
  const std::string entry = ToUpper(path);
  if (entry.compare(0, top.size(), top) != 0) return false;
  // The next character must be a separator, so "C:\AppX" is not inside "C:\App".
  return entry.size() == top.size() || entry[top.size()] == '\\';
}

}  // namespace env
