#include "env/folders.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>

#include "env/folder_tree_plan.h"
#include "env/os_kind.h"
#include "env/path_text.h"
#include "env/reparse_points.h"
#include "win32/files.h"
#include "win32/security.h"

namespace env {
namespace {

// Results of 260 characters or more count as failures of the call.
std::optional<std::string> WindowsFolder() {
  return win32::TextFromPathBuffer(
      [](char* buffer, DWORD size) { return ::GetWindowsDirectoryA(buffer, size); });
}

std::optional<std::string> SystemTempPath() {
  return win32::TextFromPathBuffer(
      [](char* buffer, DWORD size) { return ::GetTempPathA(size, buffer); });
}

std::optional<std::string> CurrentFolder() {
  return win32::TextFromPathBuffer(
      [](char* buffer, DWORD size) { return ::GetCurrentDirectoryA(size, buffer); });
}

// The variable is set and its value shorter than a path buffer.
bool VariableUsable(const char* name) {
  return win32::TextFromPathBuffer([name](char* buffer, DWORD size) {
           return ::GetEnvironmentVariableA(name, buffer, size);
         }).has_value();
}

// The system's temporary path and the current folder, when the variable is
// usable and both calls succeed.
struct TempCandidate {
  std::string temp;
  std::string current;
};
std::optional<TempCandidate> TempCandidateFor(const char* variable) {
  if (!VariableUsable(variable)) return std::nullopt;
  auto temp = SystemTempPath();
  auto current = CurrentFolder();
  if (!temp || !current) return std::nullopt;
  return TempCandidate{*temp, *current};
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The client's folder below the common application data folder, named like
// the client's entry in the Run list.
constexpr const char* kPrivateFolderName = "QvxDrevon";
constexpr const char* kWorkFoldersName = "DUVERUR";

// The system's common application data folder ("All Users\Application
// Data" on 2000 and XP, ProgramData from Vista on), without a final "\".
std::optional<std::string> CommonDataFolder() {
  char buffer[MAX_PATH] = "";
  if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                buffer)))
    return std::nullopt;
  std::string folder = StripTrailing(buffer, '\\');
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::optional<std::string> PrivateFolderPath() {
  auto common = CommonDataFolder();
  if (!common) return std::nullopt;
  return *common + "\\" + kPrivateFolderName;
}

// qvx1 to qvx100 in `parent` (ending in "\"), the first that this call
// makes; `security` goes to its creation.
bool MakeNumberedFolder(const std::string& parent, SECURITY_ATTRIBUTES* security,
                        std::string& folder) {
  // Writes and deletes below a link would land elsewhere.
  if (IsReparsePoint(parent)) return false;
  for (int n = 1; n <= 100; ++n) {
    std::string candidate = parent + "qvx" + std::to_string(n);
    if (!win32::FitsFolderLimit(candidate)) return false;  // later numbers are longer still
    // The run's own folder is made by the run: a leftover, or one another
    // program makes between the look and the creation, is never adopted.
    win32::FolderResult made =
        win32::CreateFolder(candidate, {.levels = win32::FolderCreation::Levels::LastOnly,
                                        .security = security,
                                        .lastMustBeNew = true});
    if (made.ok) {
      folder = candidate;
      return true;
    }
    // No right to write there: there is no work folder to hand out.
    if (!win32::PathExists(candidate)) return false;
  }
  return false;
}

}  // namespace

FolderTree MakeFolderTree(const std::string& path, SECURITY_ATTRIBUTES* security) {
  FolderTree tree;
  auto plan = PlanFolderTree(path, WindowsFolder().value_or(std::string()));
  if (!plan) {
    tree.failed = true;
    return tree;
  }
  tree.path = plan->start;
  for (const std::string& part : plan->parts) tree.path += part + '\\';
  // A folder that cannot be created is left for the caller to notice.
  win32::FolderResult made = win32::CreateFolder(tree.path, {.security = security});
  if (!made.ok) {
    tree.failed = true;
    tree.path = made.failedLevel + '\\';
  }
  return tree;
}

bool EnsureFolder(const std::string& path) {
  if (Exists(path)) return win32::IsFolder(path);
  return !MakeFolderTree(path).failed;
}

std::string ChooseTempFolder() {
  for (const char* variable : {"TMP", "TEMP"}) {
    auto candidate = TempCandidateFor(variable);
    if (!candidate) continue;
    std::string tempFolder = ToUpper(StripTrailing(candidate->temp, '\\'));
    if (tempFolder == ToUpper(StripTrailing(candidate->current, '\\'))) continue;
    if (Exists(tempFolder)) return tempFolder;
    FolderTree tree = MakeFolderTree(tempFolder);
    return tree.path.empty() ? tempFolder : tree.path;
  }
  auto windows = WindowsFolder();
  if (!windows) return {};
  std::string fallback = AddTrailingBackslash(*windows) + "TEMP";
  EnsureFolder(fallback);
  return fallback;
}

std::string ChooseTempLogFolder() {
  for (const char* variable : {"TMP", "TEMP"}) {
    auto candidate = TempCandidateFor(variable);
    if (!candidate) continue;
    // The temporary path keeps its final "\" and the current folder has
    // none, so they match only for a drive root that is also the temp path.
    std::string tempFolder = ToUpper(candidate->temp);
    if (tempFolder == ToUpper(candidate->current)) continue;
    return AddTrailingBackslash(tempFolder);
  }
  auto windows = WindowsFolder();
  if (!windows) return {};
  return AddTrailingBackslash(*windows) + "TEMP\\";
}

FolderRule RunFolderRule() {
  return DetectOsKind("") == NtAfter4 ? FolderRule::Private : FolderRule::Temp;
}

bool EndsQuietly(FolderRule rule, bool administrator) {
  return rule == FolderRule::Private && !administrator;
}

RunFolders ChooseRunFolders(FolderRule rule, const std::set<std::string>& trustedOwners) {
  RunFolders folders;
  folders.rule = rule;
  if (rule == FolderRule::Temp) {
    folders.logFolder = ChooseTempLogFolder();
    return folders;
  }
  auto path = PrivateFolderPath();
  if (!path) return folders;
  folders.own = MakePrivateLevel(*path, trustedOwners);
  folders.notes = folders.own.notes;
  if (folders.own.ok) folders.logFolder = folders.own.path + "\\";
  return folders;
}

bool TakeWorkFoldersParent(RunFolders& folders, const std::set<std::string>& trustedOwners) {
  if (folders.rule == FolderRule::Temp) {
    const std::string parent = AddTrailingBackslash(ChooseTempFolder()) + kWorkFoldersName;
    // The longest name decides before anything is made.
    if (!win32::FitsFolderLimit(parent + "\\qvx1")) return false;
    FolderTree tree = MakeFolderTree(parent);
    if (tree.failed || !win32::IsFolder(tree.path)) return false;
    folders.workFoldersParent = StripTrailing(tree.path, '\\');
    return true;
  }
  if (!folders.own.ok) return false;
  const std::string parent = folders.own.path + "\\" + kWorkFoldersName;
  if (!win32::FitsFolderLimit(parent + "\\qvx1")) return false;
  folders.workFolders = MakePrivateLevel(parent, trustedOwners);
  folders.notes.insert(folders.notes.end(), folders.workFolders.notes.begin(),
                       folders.workFolders.notes.end());
  if (!folders.workFolders.ok) return false;
  folders.workFoldersParent = parent;
  return true;
}

bool MakeWorkFolder(const RunFolders& folders, std::string& folder) {
  if (folders.workFoldersParent.empty()) return false;
  if (folders.rule == FolderRule::Temp)
    return MakeNumberedFolder(folders.workFoldersParent + "\\", nullptr, folder);
  // Every level below the system's folder is the client's own, made with
  // the private access list.
  win32::FolderSecurity security(win32::FolderAccess::Private);
  if (!security.Built()) return false;
  return MakeNumberedFolder(folders.workFoldersParent + "\\", security.Attributes(), folder);
}

std::string ChoosePrivateFolder() {
  return ChooseRunFolders(FolderRule::Private).logFolder;
}

std::string ChooseLogFolder(FolderRule rule) { return ChooseRunFolders(rule).logFolder; }

std::string WorkFoldersParent(FolderRule rule) {
  if (rule == FolderRule::Private)
    return PrivateFolderPath().value_or(kPrivateFolderName) + "\\" + kWorkFoldersName;
  return AddTrailingBackslash(ChooseTempFolder()) + kWorkFoldersName;
}

bool MakeWorkFolder(std::string& folder, FolderRule rule) {
  RunFolders folders = ChooseRunFolders(rule);
  return TakeWorkFoldersParent(folders) && MakeWorkFolder(folders, folder);
}

}  // namespace env
