#include "launcher/internet_check.h"

#include "install/run_process.h"
#include "launcher/cancel_question.h"
#include "win32/files.h"

namespace launcher {

InternetPrompt::InternetPrompt() : win32::Dialog(kTemplate, nullptr) {}

void InternetPrompt::OnCancel() {
  if (ConfirmCancel(Handle())) EndDialog(IDCANCEL);
}

std::string InternetLibraryPath() {
  char folder[MAX_PATH];
  UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(folder, n) + "\\wininet.dll";
}

bool CheckInternetLibrary() {
  InternetPrompt prompt;
  std::string library = InternetLibraryPath();
  if (!library.empty() && win32::PathExists(library)) return true;
  if (prompt.DoModal() != IDOK) return false;
  // Found by the system's search in the launcher's folder, the current folder.
  install::RunProcess("wintdist.exe", true);
  return true;
}

}  // namespace launcher
