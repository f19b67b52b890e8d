#include "env/folders.h"

#include <windows.h>

#include <optional>

#include "env/folder_tree_plan.h"
#include "env/path_text.h"
#include "win32/files.h"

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

std::string ChooseLogFolder() {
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

bool MakeWorkFolder(std::string& folder) {
  const std::string base = AddTrailingBackslash(ChooseTempFolder()) + "DUVERUR\\qvx";
  // The longest name decides before anything is made.
  if (!win32::FitsFolderLimit(base + "1")) return false;
  FolderTree parent = MakeFolderTree(win32::FolderOf(base));
  if (parent.failed || !win32::IsFolder(parent.path)) return false;
  for (int n = 1; n <= 100; ++n) {
    std::string candidate = parent.path + "qvx" + std::to_string(n);
    if (!win32::FitsFolderLimit(candidate)) return false;  // later numbers are longer still
    // The run's own folder is made by the run: a leftover, or one another
    // program makes between the look and the creation, is never adopted.
    win32::FolderResult made = win32::CreateFolder(
        candidate, {.levels = win32::FolderCreation::Levels::LastOnly, .lastMustBeNew = true});
    if (made.ok) {
      folder = candidate;
      return true;
    }
    // No right to write there: there is no work folder to hand out.
    if (!win32::PathExists(candidate)) return false;
  }
  return false;
}

}  // namespace env
