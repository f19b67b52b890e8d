#include "client/command_line.h"

#include <cctype>

#include "env/path_text.h"

namespace client {
namespace {

bool Has(const std::string& text, const char* switchText) {
  return text.find(switchText) != std::string::npos;
}

constexpr const char* kQuietSwitch = "/quiet";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool IsQuietStart(const std::string& text) { return Has(text, kQuietSwitch); }

std::string ReadOption(const std::string& key, const std::string& terminator,
                       const std::string& text) {
  auto found = text.find(key);
  if (found == std::string::npos) return {};
  std::string rest = text.substr(found + key.size());
  size_t first = 0;
  while (first < rest.size() && IsSpace(rest[first])) ++first;
  rest.erase(0, first);
  auto cut = rest.find(terminator);
  if (cut == std::string::npos) return rest;  // trailing blanks stay
  rest.resize(cut);
  while (!rest.empty() && IsSpace(rest.back())) rest.pop_back();
  return rest;
}

void ParseCommandLine(const std::string& text, env::StartFlags& flags,
                      env::RunEnvironment& environment,
                      const std::function<std::string()>& readInstallDir) {
  flags.installDirKnown = false;
  flags.installSwitch = false;

  if (IsQuietStart(text)) {
    // Nobody is there to answer a first start's question or the schedule
    // dialog: only the installed client's run, as the scheduled start's
    // "update now" gives it, and without its due check.
    environment.SetLanguage(ReadOption("/L:", "/", text));
    flags.quietRun = true;
    flags.setUpMode = false;
    flags.runSetup = false;
    flags.firstInstall = false;
    flags.runUpdate = true;
    flags.installMode = true;
    flags.scheduledRun = true;
    flags.scheduleUpdateRun = true;
    return;
  }
  flags.quietRun = false;

  // In the order of the switch table: /D comes last so that it can force
  // the installer mode.
  environment.SetLanguage(ReadOption("/L:", "/", text));
  flags.setUpMode = Has(text, "/U");
  flags.runUpdate = Has(text, "/W");
  flags.runSetup = Has(text, "/C");
  if (Has(text, "/S")) {
    flags.scheduledRun = true;
    flags.scheduleUpdateRun = true;
  } else {
    flags.scheduledRun = false;
  }
  flags.installMode = Has(text, "/I");
  flags.installSwitch = flags.installMode;
  if (Has(text, "/D")) {
    flags.runUpdate = true;
    std::string installDir = readInstallDir();
    if (!installDir.empty()) {
      // A recorded folder may already end in "\"; one separator is enough.
      environment.SetInstallFolder(env::AddTrailingBackslash(installDir));
      flags.installDirKnown = true;
      flags.firstInstall = false;
    } else {
      flags.firstInstall = true;
      flags.installMode = true;
    }
  } else {
    flags.firstInstall = false;
  }
}

}  // namespace client
