/*
 * Chooses the command-line form of a path; the two-argument rule is pure, and the one-argument
 * form only asks the system for the short name when a blank makes it needed.
 */
#include "install/command_line_path.h"

#include <windows.h>

#include "win32/files.h"

namespace install {

std::string CommandLinePath(const std::string& path, const std::string& shortForm) {
  if (path.find(' ') == std::string::npos) return path;
  if (!shortForm.empty() && shortForm.find(' ') == std::string::npos) return shortForm;
  std::string quoted = "\"" + path;
  if (!path.empty() && path.back() == '\\') quoted += '\\';
  return quoted + "\"";
}

std::string CommandLinePath(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  auto shortForm = win32::TextFromPathBuffer([&path](char* buffer, DWORD size) {
    return ::GetShortPathNameA(path.c_str(), buffer, size);
  });
  // No short form from the system becomes empty, which leads to quoting.
  return CommandLinePath(path, shortForm.value_or(std::string()));
}

}  // namespace install
