#pragma once
// Junctions and symbolic links inside the run's folders. The client runs
// elevated: a write or a delete through a link lands wherever the link's
// maker chose, so a folder the run relies on must be the folder itself.
#include <optional>
#include <string>

namespace env {

// True when the path names a junction, a symbolic link or another reparse
// point (the system's attribute; a final "\" is ignored, since a look
// through it would describe the link's target).
bool IsReparsePoint(const std::string& path);

// The first of `folder` and the folders of `relativePath` below it (its
// last part, the file, excluded) that is a reparse point: nullopt when none.
std::optional<std::string> FindReparseLevel(const std::string& folder,
                                            const std::string& relativePath);

// The first entry at or below `folder` that is a reparse point, found
// without following any: nullopt when there is none.
std::optional<std::string> FindReparsePoint(const std::string& folder);

}  // namespace env
