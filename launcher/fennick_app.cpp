#include "launcher/fennick_app.h"

#include <windows.h>

#include <vector>

#include "catalogue/safe_path.h"
#include "env/os_kind.h"
#include "install/run_process.h"
#include "launcher/internet_check.h"
#include "launcher/main_dialog.h"
#include "launcher/own_texts.h"
#include "launcher/texts.h"
#include "win32/files.h"
#include "win32/help.h"
#include "win32/instance_mutex.h"
#include "win32/message_box.h"
#include "win32/placeholders.h"
#include "win32/resources.h"

namespace launcher {
namespace {

constexpr const char* kInstanceMutex = "FennickProcess";
constexpr const char* kFallbackLanguage = "ENGLISH";

std::string LanguageFile(const std::string& folder, const std::string& language,
                         const char* name) {
  return folder + "\\" + language + "\\" + name;
}

// The help file of the language; none when its path is too long to open.
// Where WinHelp is gone, the language folder's HTML pages.
void UseHelpOf(const std::string& folder, const std::string& language) {
  std::string helpFile = LanguageFile(folder, language, "Torvane.hlp");
  win32::SetHelpFile(win32::FitsPathBuffer(helpFile) ? helpFile : std::string());
  win32::SetHelpPages(env::IsVistaOrLater("") ? folder + "\\" + language : std::string());
}

}  // namespace

bool FennickApp::InitInstance() {
  // The handle stays open for the life of the process: it is what a second
  // launcher finds.
  if (!win32::ClaimInstanceMutex(kInstanceMutex, instanceMutex_)) return false;

  std::string folder = win32::ProgramFolder();
  ::SetCurrentDirectoryA(CurrentFolderText(folder).c_str());

  std::string asked = LanguageFromCommandLine(CommandLine());
  UseHelpOf(folder, asked);

  if (!LoadResourceLibrary(folder, asked)) {
    exitCode_ = kNoResourceLibrary;
    return false;
  }
  // What the launcher starts speaks the language the launcher itself speaks:
  // a client or installer asked for a language this disc lacks would start
  // without its texts.
  const std::string& language = libraryLanguage_;

  if (IsDirectMode(CommandLine())) {
    CheckInternetLibrary(folder);  // the client starts whatever the answer
    Start(DirectLaunch(language, folder));
    return true;
  }

  MainDialog dialog;
  if (dialog.DoModal() == -1) {
    // Without the dialog there is no choice to act on: start nothing.
    ShowOwnMessage(win32::FillPlaceholders(OwnText(IDS_OWN_NO_WINDOW), {libraryPath_}));
    exitCode_ = kNoMainDialog;
    return false;
  }
  Launch launch = ChosenLaunch(dialog.Outcome(), language, folder);
  if (launch.commandLine.empty()) return true;
  if (launch.check == InternetCheck::kRequired && !CheckInternetLibrary(folder)) return true;
  Start(launch);
  return true;
}

bool FennickApp::LoadResourceLibrary(const std::string& folder, const std::string& language) {
  std::vector<std::string> candidates{language};
  if (language != kFallbackLanguage) candidates.push_back(kFallbackLanguage);
  std::string tried;
  for (const std::string& candidate : candidates) {
    std::string path = LanguageFile(folder, candidate, "gelvane.dll");
    tried += path + "\n";
    // A language that is not one folder name ("..\x") could lead out of
    // the launcher's folder: it is taken as one whose library is missing.
    if (folder.empty() || !catalogue::IsSingleFolderName(candidate) || !win32::FitsPathBuffer(path))
      continue;
    resourceLibrary_.reset(::LoadLibraryA(path.c_str()));
    if (!resourceLibrary_) continue;
    win32::SetResourceModule(resourceLibrary_.get());
    libraryPath_ = path;
    libraryLanguage_ = candidate;
    if (candidate != language) {
      // Help in the language the dialogs now speak.
      UseHelpOf(folder, candidate);
    }
    return true;
  }
  ShowOwnMessage(win32::FillPlaceholders(OwnText(IDS_OWN_NO_LIBRARY), {tried}));
  return false;
}

void FennickApp::FreeResourceLibrary() {
  win32::SetResourceModule(nullptr);
  resourceLibrary_.reset();
}

void FennickApp::Start(const Launch& launch) {
  FreeResourceLibrary();
  // A program that cannot be started leaves nothing to wait for; the
  // launcher simply ends.
  install::RunProcess(launch.commandLine, true, launch.programPath);
}

void FennickApp::ShowOwnMessage(const std::string& text) const {
  win32::ShowMessageBox(text, OwnText(IDS_OWN_CAPTION), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

int FennickApp::ExitInstance() {
  FreeResourceLibrary();
  instanceMutex_.reset();
  return exitCode_;
}

FennickApp& TheApp() {
  static FennickApp app;
  return app;
}

}  // namespace launcher
