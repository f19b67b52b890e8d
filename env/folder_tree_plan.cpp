#include "env/folder_tree_plan.h"

#include <algorithm>

namespace env {

std::optional<FolderTreePlan> PlanFolderTree(const std::string& path,
                                             const std::string& windowsFolder) {
  if (path.empty()) return std::nullopt;
  bool hasDrive = path.size() >= 2 && path[1] == ':';
  bool network = !hasDrive && path.compare(0, 2, "\\\\") == 0;
  std::string drive;
  if (hasDrive) {
    drive = path.substr(0, 2);
  } else if (!network) {
    auto cut = windowsFolder.find('\\');
    if (cut == std::string::npos) return std::nullopt;
    drive = windowsFolder.substr(0, cut);
  }

  std::string rest = hasDrive ? path.substr(2) : path;
  std::string full = drive;
  if (!network && (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))) full += '\\';
  full += rest;
  if (full.size() > 1 && (full.back() == '\\' || full.back() == '/')) full.pop_back();
  if (full.size() >= 260) return std::nullopt;

  size_t startLength;
  if (network) {
    auto cut = full.find('\\', 3);
    startLength = cut == std::string::npos ? full.size() : cut + 1;
  } else {
    startLength = std::min<size_t>(3, full.size());
  }

  FolderTreePlan plan;
  plan.start = full.substr(0, startLength);
  if (plan.start.back() == '/') plan.start.back() = '\\';
  if (plan.start.back() != '\\') plan.start += '\\';
  size_t pos = startLength;
  while (pos < full.size()) {
    size_t end = full.find_first_of("\\/", pos);
    if (end == std::string::npos) end = full.size();
    // Doubled separators give empty names, which name no folder.
    if (end > pos) plan.parts.push_back(full.substr(pos, end - pos));
    pos = end + 1;
  }
  return plan;
}

}  // namespace env
