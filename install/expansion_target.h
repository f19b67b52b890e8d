#pragma once
// Where an expanded file goes. Pure text rules, no system calls.
#include <string>

namespace install {

// The target of an expanded component file, relative to the work folder,
// from the downloaded file's path relative to the work folder (for example
// INSTALL_\SUB\FILE.DL_) and the expanded name the LZ library gave for it:
// - in upper case, with every "INSTALL_" made "INSTALL": downloads in the
//   folder INSTALL_ are expanded into INSTALL beside it;
// - when the expanded name has no extension (no dot in its file name, or a
//   dot at its very end), the file name is cut before its first dot
//   (README._ gives README); otherwise the last character is that of the
//   expanded name (FILE.DL_ gives FILE.DLL).
// Only the relative part is ever changed: the work folder's own path (which
// may hold dots or "INSTALL_") is not the rules' business.
std::string ExpandedTarget(const std::string& relativeSource, const std::string& expandedName);

// The expanded catalogue's name relative to the work folder: every
// underscore of the name replaced by the last character of the expanded
// name (versions.in_ -> versions.ini). The work folder's own path keeps its
// underscores (C:\Users\first_last\...).
std::string CatalogueTarget(const std::string& name, const std::string& expandedName);

// The name the LZ library gives the expanded form of a compressed file at
// `path` whose header stores `missing` (0: none) as the character its name
// lost: in the file name's first-dot extension a final "_" becomes that
// character (or goes, leaving "README."), and a name that ends in its only
// dot loses it. A letter takes the case of the name's last letter.
// A file that is not compressed keeps its name: pass the path as it is.
std::string ExpandedName(const std::string& path, char missing);

// The part of a path after its last backslash (all of it when there is none).
std::string FileNameOf(const std::string& path);

}  // namespace install
