/*
 * Judges whether server-given names may become paths below a local folder. IsSafeRelativePath
 * first rejects whole-path characters, then splits at either slash and checks each part with
 * IsSafePart, which also rejects device names. The Accept functions wrap these tests and tell
 * `report` what they refuse. AcceptKey tests safety before the directory binding, so an unsafe key
 * is reported once, as a plain path.
 */
#include "catalogue/safe_path.h"

#include <array>

#include "catalogue/catalogue_text.h"

namespace catalogue {

namespace {

bool IsDeviceName(std::string_view part) {
  // Windows maps these names to devices in any folder, extension or not.
  std::string_view base = part.substr(0, win32::FindChar(part, "."));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  std::string folded = FoldCase(base);
  for (auto name : kPlain)
    if (folded == name) return true;
  // Matches "com1" to "com9" and "lpt1" to "lpt9"; "com0" and "com10" are not devices here.
  if (folded.size() == 4 && (folded.starts_with("com") || folded.starts_with("lpt")) &&
      folded[3] >= '1' && folded[3] <= '9')
    return true;
  return false;
}

bool IsSafePart(std::string_view part) {
  if (part.empty()) return false;
  if (part.find_first_not_of(". ") == std::string_view::npos) return false;
  return !IsDeviceName(part);
}

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  // Control characters are never the second byte of a double-byte character;
  // "|" may be, and is then part of an ordinary character.
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  if (win32::FindChar(path, ":*?\"<>|") != std::string_view::npos) return false;
  size_t at = 0;
  // Each pass checks the part up to the next separator; a trailing separator leaves an empty last
  // part, so "a\\" is refused.
  for (;;) {
    size_t cut = win32::FindChar(path, win32::kEitherSlash, at);
    if (!IsSafePart(path.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at)))
      return false;
    if (cut == std::string_view::npos) return true;
    at = cut + 1;
  }
}

bool AcceptPath(const std::string& path, const UnsafePathReport& report) {
  if (IsSafeRelativePath(path)) return true;
  if (report) report(path);
  return false;
}

bool IsKeyInDirectory(std::string_view key, std::string_view directory) {
  // Something must follow the separator, so a key that is only "Dir\\" is refused.
  if (directory.empty() || key.size() <= directory.size() + 1) return false;
  // Only a backslash binds the key here; "Database\\x" is not inside "Data" because its fifth
  // character is 'b'.
  if (key[directory.size()] != '\\') return false;
  return FoldCase(key.substr(0, directory.size())) == FoldCase(directory);
}

bool AcceptKey(const std::string& key, const std::string& directory,
               const UnsafePathReport& report) {
  if (!AcceptPath(key, report)) return false;
  if (IsKeyInDirectory(key, directory)) return true;
  if (report) report(key + " (not in " + directory + "\\)");
  return false;
}

bool IsDirectoryOfSet(std::string_view directory, std::string_view setFolder) {
  if (setFolder.empty()) return false;
  // Either the set folder itself or a directory below it.
  return FoldCase(directory) == FoldCase(setFolder) || IsKeyInDirectory(directory, setFolder);
}

bool AcceptSetDirectory(const std::string& directory, const std::string& setFolder,
                        const UnsafePathReport& report) {
  if (IsDirectoryOfSet(directory, setFolder)) return true;
  if (report) report(directory + " (a directory of the set outside " + setFolder + ")");
  return false;
}

bool IsSingleFolderName(std::string_view name) {
  return IsSafeRelativePath(name) && win32::FindChar(name, win32::kEitherSlash) == std::string_view::npos;
}

}  // namespace catalogue
