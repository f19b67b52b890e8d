/*
 * Builds the texts that start the installed client: its program path under the installation
 * folder, the comparison of a running path against that path, and the scheduled command lines with
 * and without quotes. Each path goes through CollapseBackslashes, so a trailing separator on the
 * folder does not double up. Because of ClientProgramPath's length check, both command lines give
 * nothing rather than a cut path.
 */
#include "schedule/command_text.h"

namespace schedule {

namespace {
// The character count includes the terminating NUL, so a path of 260 characters or more is
// refused.
constexpr size_t kPathBuffer = 260;
}

std::string CollapseBackslashes(const std::string& path) {
  std::string result;
  result.reserve(path.size());
  size_t start = 0;
  // The leading pair is kept only when a non-backslash follows it, so \\server keeps both, while
  // three leading backslashes collapse to one.
  if (path.compare(0, 2, "\\\\") == 0 && path.size() > 2 && path[2] != '\\') {
    result = "\\\\";
    start = 2;
  }
  for (size_t i = start; i < path.size(); ++i) {
    // A backslash is dropped when the output already ends in one beyond the kept leading pair, so
    // C:\\\a becomes C:\a.
    if (path[i] == '\\' && result.size() > start && result.back() == '\\') continue;
    result += path[i];
  }
  return result;
}

std::optional<std::string> ClientProgramPath(const std::string& installFolder) {
  if (installFolder.empty()) return std::nullopt;
  std::string path = CollapseBackslashes(installFolder + "\\Cadrelle\\\\Cadrelle.exe");
  if (path.size() >= kPathBuffer) return std::nullopt;
  return path;
}

bool IsInstalledClient(const std::string& programPath, const std::string& installFolder) {
  std::optional<std::string> installed = ClientProgramPath(installFolder);
  if (!installed) return false;
  auto fold = [](std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
  };
  return fold(*installed) == fold(CollapseBackslashes(programPath));
}

std::string ScheduledParameters(const std::string& language) { return "/S /L:" + language; }

std::string MachineParameters(const std::string& language) { return "/quiet /L:" + language; }

std::optional<std::string> ScheduledCommandLine(const std::string& installFolder,
                                                const std::string& language) {
  std::optional<std::string> program = ClientProgramPath(installFolder);
  if (!program) return std::nullopt;
  // The path is quoted only when a blank occurs in it.
  if (program->find(' ') != std::string::npos) *program = "\"" + *program + "\"";
  return *program + " " + ScheduledParameters(language);
}

std::optional<std::string> UnquotedCommandLine(const std::string& installFolder,
                                               const std::string& language) {
  std::optional<std::string> program = ClientProgramPath(installFolder);
  if (!program) return std::nullopt;
  return *program + " " + ScheduledParameters(language);
}

}  // namespace schedule
