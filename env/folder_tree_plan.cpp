/*
 * Turns a typed folder path into a plan for creating it: a start root, which is a drive root or
 * "\\server\", then the folder names below it in order. A path with no drive letter takes its
 * drive from windowsFolder. An empty path, a windowsFolder with no backslash or a full path of 260
 * characters or more gives nullopt. The scan steps by character lengths from the process's
 * lead-byte table, so the second byte of a double-byte character is never taken for a separator.
 */
#include "env/folder_tree_plan.h"

#include <algorithm>

#include "win32/code_page_text.h"

namespace env {

using win32::kBackslash;
using win32::kEitherSlash;

namespace {
bool EndsWithSlash(const std::string& text) {
  return win32::EndsWithChar(text, '\\') || win32::EndsWithChar(text, '/');
}
}  // namespace

std::optional<FolderTreePlan> PlanFolderTree(const std::string& path,
                                             const std::string& windowsFolder) {
  if (path.empty()) return std::nullopt;
  const win32::LeadBytes& lead = win32::ProcessLeadBytes();
  // There is a drive only when the first character is single-byte and the second is ':'.
  bool hasDrive = path.size() >= 2 && win32::CharLength(path, 0, lead) == 1 && path[1] == ':';
  bool network = !hasDrive && path.compare(0, 2, "\\\\") == 0;
  std::string drive;
  if (hasDrive) {
    drive = path.substr(0, 2);
  } else if (!network) {
    // For "\\abc" or "abc" the drive is windowsFolder up to its first backslash, so "C:\\Windows"
    // gives "C:".
    auto cut = win32::FindChar(windowsFolder, kBackslash);
    if (cut == std::string::npos) return std::nullopt;
    drive = windowsFolder.substr(0, cut);
  }

  std::string rest = hasDrive ? path.substr(2) : path;
  std::string full = drive;
  // "C:abc" becomes "C:\\abc", and "abc" with windowsFolder "C:\\Windows" becomes "C:\\abc". A
  // network path gets no added backslash.
  if (!network && (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))) full += '\\';
  full += rest;
  if (full.size() > 1 && EndsWithSlash(full)) full.pop_back();
  if (full.size() >= 260) return std::nullopt;

  size_t startLength;
  if (network) {
    // The server name begins after the two backslashes, with its first
    // character, which is never taken for the end of the name.
    size_t server = full.size() > 2 ? 2 + win32::CharLength(full, 2, lead) : full.size();
    auto cut = win32::FindChar(full, kBackslash, server);
    // For "\\\\srv\\share\\x" the server starts at index 2 and the backslash is found at 5, so the
    // start is "\\\\srv\\" and the parts are "share" and "x".
    startLength = cut == std::string::npos ? full.size() : cut + 1;
  } else {
    // "C:\\a\\b" starts with "C:\\", followed by the parts "a" and "b".
    startLength = std::min<size_t>(3, full.size());
  }

  FolderTreePlan plan;
  plan.start = full.substr(0, startLength);
  if (win32::EndsWithChar(plan.start, '/')) plan.start.back() = '\\';
  if (!win32::EndsWithChar(plan.start, '\\')) plan.start += '\\';
  size_t pos = startLength;
  while (pos < full.size()) {
    size_t end = win32::FindChar(full, kEitherSlash, pos);
    if (end == std::string::npos) end = full.size();
    // Doubled separators give empty names, which name no folder.
    if (end > pos) plan.parts.push_back(full.substr(pos, end - pos));
    pos = end + 1;
  }
  return plan;
}

}  // namespace env
