// The client's shortcut in the Start menu: it starts the client with /I, so
// that a user who opens it may update now or change the schedule.
#include <shlobj.h>

#include "env/settings_store.h"
#include "resources/ids.h"
#include "schedule/command_text.h"
#include "schedule/schedule.h"
#include "win32/files.h"
#include "win32/resources.h"

namespace schedule {

namespace {

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The Start menu's programs folder: the default user's on Windows 95/98,
// all users' on Windows NT.
std::string ProgramsFolder(int osKind) {
  switch (osKind) {
    case env::Win95:
      return env::ReadTextValue(std::string(".Default\\") + kShellFolders, "Programs", HKEY_USERS);
    case env::WinNT:
    case env::NtAfter4:
      return env::ReadTextValue(kShellFolders, "Common Programs", HKEY_LOCAL_MACHINE);
    default:
      return {};
  }
}

}  // namespace

void Schedule::CreateShortcut() {
  std::string programs = ProgramsFolder(osKind_);
  if (programs.empty()) {
    // Without the Start menu's folder the shortcut would land in the root
    // of the current drive, where no user looks for it.
    Fail("Start menu programs folder", ERROR_PATH_NOT_FOUND);
    return;
  }
  std::optional<std::string> target = ClientProgramPath(installFolder_);
  if (!target) {
    Fail("psl->SetPath()", ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  std::string makerFolder = programs + "\\Quorvex";
  std::string shortcutFolder = makerFolder + "\\" + win32::LoadResString(IDS_SHORTCUT_FOLDER);
  // Only the two levels of ours: the Start menu's folder is the system's.
  for (const std::string& folder : {makerFolder, shortcutFolder})
    win32::CreateFolder(folder, {.levels = win32::FolderCreation::Levels::LastOnly});
  ::SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, shortcutFolder.c_str(), nullptr);

  std::string arguments = "/I /L:" + language_;
  std::string workingFolder = win32::FolderOf(*target);
  std::string shortcutFile =
      shortcutFolder + "\\" + win32::LoadResString(IDS_SHORTCUT_NAME) + ".LNK";
  wchar_t wideFile[MAX_PATH] = {};
  bool fileFits = win32::FitsPathBuffer(shortcutFile) &&
                  ::MultiByteToWideChar(CP_ACP, 0, shortcutFile.c_str(), -1, wideFile,
                                        MAX_PATH) > 0;

  {
    win32::ComScope com;
    win32::ComPtr<IShellLinkA> link;
    win32::ComPtr<IPersistFile> file;
    if (com.ok() &&
        SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkA, link.put_void())) &&
        (file = link.As<IPersistFile>())) {
      HRESULT result = link->SetPath(target->c_str());
      if (FAILED(result)) Fail("psl->SetPath()", static_cast<DWORD>(result));
      result = link->SetArguments(arguments.c_str());
      if (FAILED(result)) Fail("psl->SetArguments()", static_cast<DWORD>(result));
      result = link->SetDescription(shortcutFile.c_str());
      if (FAILED(result)) Fail("psl->SetDescription()", static_cast<DWORD>(result));
      result = link->SetWorkingDirectory(workingFolder.c_str());
      if (FAILED(result)) Fail("psl->SetWorkingDirectory()", static_cast<DWORD>(result));
      result = fileFits ? file->Save(wideFile, TRUE)
                        : HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      if (FAILED(result)) Fail("ppf->Save()", static_cast<DWORD>(result));
    }
    file.reset();
    link.reset();
  }
  ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, shortcutFolder.c_str(), nullptr);
}

}  // namespace schedule
