/*
 * Pure text rules that turn the path of a downloaded file into the names used after expansion.
 * ExpandedName rebuilds the name the LZ library gives a compressed file from its stored missing
 * character. ExpandedTarget maps the downloaded path relative to the work folder onto the target's
 * relative path, taking the extension's last character from that expanded name. CatalogueTarget
 * does the same for the catalogue by replacing underscores, and FileNameOf serves both.
 */
#include "install/expansion_target.h"

#include "env/path_text.h"

namespace install {

std::string FileNameOf(const std::string& path) {
  auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string ExpandedName(const std::string& path, char missing) {
  std::string name = path;
  const size_t separator = name.find_last_of("\\/:");
  const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
  // A path ending in a separator has no file name to change and is returned as it is.
  if (fileStart >= name.size()) return name;
  if (IsLetter(missing)) {
    bool lower = true;
    // Scans from the end for the last letter. For "C:\W\FILE.DL_" with missing 'l', '_' is skipped
    // and 'L' is upper case, so the missing character becomes 'L'.
    for (size_t at = name.size(); at-- > 0;) {
      if (!IsLetter(name[at])) continue;
      lower = name[at] >= 'a' && name[at] <= 'z';
      break;
    }
    missing = lower ? ToLower(missing) : ToUpperLetter(missing);
  }
  const size_t dot = name.find('.', fileStart);
  if (dot == std::string::npos) return name;
  // Only a name ending in its first dot, or a name whose final character is '_', is changed.
  // "FILE.DL_" with 'L' gives "FILE.DLL"; with no missing character it gives "FILE.DL".
  if (dot + 1 == name.size()) {
    name.erase(dot);
  } else if (name.back() == '_') {
    if (missing == '\0')
      name.pop_back();
    else
      name.back() = missing;
  }
  return name;
}

std::string ExpandedTarget(const std::string& relativeSource, const std::string& expandedName) {
  std::string target = env::ToUpper(relativeSource);
  static const std::string kDownloaded = "INSTALL_";
  // The next search starts just past the shortened "INSTALL", so "INSTALL_\SUB\FILE.DL_" becomes
  // "INSTALL\SUB\FILE.DL_" and no character is looked at twice.
  for (auto at = target.find(kDownloaded); at != std::string::npos;
       at = target.find(kDownloaded, at + kDownloaded.size() - 1))
    target.erase(at + kDownloaded.size() - 1, 1);

  std::string expandedFile = FileNameOf(expandedName);
  auto dot = expandedFile.find('.');
  // The LZ library keeps the dot of "README._" when the header names no
  // missing character: that is a name without extension, too.
  bool noExtension = dot == std::string::npos || dot + 1 == expandedFile.size();
  if (noExtension) {
    auto nameStart = target.find_last_of('\\');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    auto firstDot = target.find('.', nameStart);
    if (firstDot != std::string::npos) target.erase(firstDot);
  } else if (!target.empty()) {
    // The extension keeps its length: only the final '_' of "FILE.DL_" is replaced, with the
    // upper-case last character of "FILE.DLL".
    target.back() = env::ToUpper(std::string(1, expandedFile.back()))[0];
  }
  return target;
}

std::string CatalogueTarget(const std::string& name, const std::string& expandedName) {
  std::string target = name;
  // With no expanded name there is no character to put in, so the underscores stay.
  if (expandedName.empty()) return target;
  for (char& c : target)
    if (c == '_') c = expandedName.back();
  return target;
}

}  // namespace install
