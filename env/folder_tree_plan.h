#pragma once
// How a folder tree is walked: the part taken as given ("C:\" or
// "\\server\") and the folder names after it. No system calls.
#include <optional>
#include <string>
#include <vector>

namespace env {

struct FolderTreePlan {
  std::string start;               // ends in "\"
  std::vector<std::string> parts;  // folder names below start, in order
};

// Plans an absolute path: a drive path, a network path (two leading
// backslashes) or a drive-less path, which goes on the drive of
// `windowsFolder`. Nothing when the path is empty, when a drive-less path
// finds no drive in `windowsFolder`, or when the path would not fit a
// 260-character buffer.
std::optional<FolderTreePlan> PlanFolderTree(const std::string& path,
                                             const std::string& windowsFolder);

}  // namespace env
