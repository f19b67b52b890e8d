/*
 * Finds the system's Internet library in the system folder. When it is absent, InternetPrompt asks
 * whether to run its installer, which starts by its full path from the launcher's folder.
 */
#include "launcher/internet_check.h"

#include "install/run_process.h"
#include "launcher/cancel_question.h"
#include "launcher/launch_plan.h"
#include "win32/files.h"

namespace launcher {
namespace {

constexpr const char* kInstaller = "wintdist.exe";

}  // namespace

InternetPrompt::InternetPrompt() : win32::Dialog(kTemplate, nullptr) {}

void InternetPrompt::OnCancel() {
  if (ConfirmCancel(Handle())) EndDialog(IDCANCEL);
}

std::string InternetLibraryPath() {
  auto folder = win32::TextFromPathBuffer(
      [](char* buffer, DWORD size) { return ::GetSystemDirectoryA(buffer, size); });
  return folder ? *folder + "\\wininet.dll" : std::string();
}

bool CheckInternetLibrary(const std::string& launcherFolder) {
  std::string library = InternetLibraryPath();
  if (!library.empty() && win32::PathExists(library)) return true;
  InternetPrompt prompt;
  // Any end other than OK declines, including a confirmed cancel. Once the installer has been run,
  // the answer is true whatever the installer did.
  if (prompt.DoModal() != IDOK) return false;
  install::RunProcess(kInstaller, true, ProgramBeside(launcherFolder, kInstaller));
  return true;
}

}  // namespace launcher
