/*
 * Turns the command line and the main dialog's outcome into a Launch: the Internet check to run
 * first, the command line the program receives, and the full path it starts from. Every client
 * launch starts cadrelle.exe from the launcher's folder, with the bare name leading its command
 * line. The disc installer lies one folder up and gets its full path as the first word instead.
 */
#include "launcher/launch_plan.h"

#include <cctype>

namespace launcher {
namespace {

constexpr const char* kClient = "cadrelle.exe";
constexpr const char* kDefaultLanguage = "ENGLISH";

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

std::string ClientLine(const std::string& language, const char* switches) {
  return std::string(kClient) + " /L:" + language + switches;
}

Launch ClientLaunch(InternetCheck check, const std::string& language, const char* switches,
                    const std::string& launcherFolder) {
  return {check, ClientLine(language, switches), ProgramBeside(launcherFolder, kClient)};
}

}  // namespace

std::string LanguageFromCommandLine(const std::string& commandLine) {
  auto found = commandLine.find("/L:");
  std::string language;
  if (found != std::string::npos) {
    // found + 3 skips the three characters of "/L:". For example, "/L:  GERMAN  /D" leaves "
    // GERMAN  /D", which the trimming below makes "GERMAN".
    language = commandLine.substr(found + 3);
    size_t first = 0;
    while (first < language.size() && IsSpace(language[first])) ++first;
    language.erase(0, first);
    auto cut = language.find('/');
    if (cut != std::string::npos) {
      language.resize(cut);
      while (!language.empty() && IsSpace(language.back())) language.pop_back();
    }
  }
  // An absent switch, or one followed straight by "/" as in "/L:/D", leaves the name empty and so
  // gives English.
  return language.empty() ? kDefaultLanguage : language;
}

bool IsDirectMode(const std::string& commandLine) { return Has(commandLine, "/D"); }

std::string ProgramBeside(const std::string& launcherFolder, const std::string& name) {
  return launcherFolder + "\\" + name;
}

Launch DirectLaunch(const std::string& language, const std::string& launcherFolder) {
  return ClientLaunch(InternetCheck::kAdvisory, language, " /D", launcherFolder);
}

Launch ChosenLaunch(const DialogOutcome& outcome, const std::string& language,
                    const std::string& launcherFolder, const win32::LeadBytes& lead) {
  switch (outcome.choice) {
    case kChoiceUpdate:
      return ClientLaunch(InternetCheck::kRequired, language, outcome.optionOn ? " /W /U" : " /W",
                          launcherFolder);
    case kChoiceInstall:
      // With the option on, install also goes through the client and so needs the Internet check.
      // Only the plain install runs the disc installer.
      if (outcome.optionOn)
        return ClientLaunch(InternetCheck::kRequired, language, " /U /C", launcherFolder);
      {
        std::string installer = InstallerPath(launcherFolder, lead);
        // The installer's command line opens with its full path. For example, the folder
        // "D:\Cadrelle" with French gives "D:\install\setup.exe /L:FRENCH".
        return {InternetCheck::kNone, installer + " /L:" + language, installer};
      }
    // A cancelled dialog, or any other choice value, gives an empty Launch, so nothing starts.
    default:
      return {};
  }
}

std::string InstallerPath(const std::string& launcherFolder, const win32::LeadBytes& lead) {
  // A "\" that is the second byte of a double-byte character separates nothing.
  auto cut = win32::FindLastChar(launcherFolder, win32::kBackslash, lead);
  std::string parent = cut == std::string::npos ? launcherFolder : launcherFolder.substr(0, cut);
  return parent + "\\" + "install\\setup.exe";
}

std::string CurrentFolderText(const std::string& launcherFolder) {
  if (!launcherFolder.empty() && launcherFolder.back() == ':') return launcherFolder + "\\";
  return launcherFolder;
}

}  // namespace launcher
