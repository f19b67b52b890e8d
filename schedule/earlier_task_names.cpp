/*
 * Collects the task names earlier versions may have given the schedule's task, so that old tasks
 * can be found again. It takes the current module's string and the same string from each language
 * subfolder's resource library. Each library is loaded as a data file, and each text is widened
 * with the ANSI code page. OwnProgramFolder supplies the folder to search.
 */
#include "schedule/earlier_task_names.h"

#include <windows.h>

#include "resources/ids.h"
#include "win32/handles.h"
#include "win32/resources.h"

namespace schedule {

namespace {

std::wstring Widened(const std::string& text) {
  wchar_t wide[256] = {};
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 255);
  return wide;
}

std::string NameIn(HMODULE library) {
  char text[256] = {};
  int length = ::LoadStringA(library, IDS_WORK_ITEM_NAME, text, sizeof text);
  // LoadStringA returns 0 when the module lacks the string, which gives empty text.
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::string OwnProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut, so nothing is returned.
  if (length == 0 || length >= MAX_PATH) return {};
  std::string folder(path, length);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::vector<std::wstring> EarlierTaskNames(const std::string& programFolder) {
  std::vector<std::wstring> names;
  names.push_back(Widened(win32::LoadResString(IDS_WORK_ITEM_NAME)));
  // The current module's name comes first and is kept even when there is no folder to search.
  if (programFolder.empty()) return names;
  WIN32_FIND_DATAA found;
  win32::FindHandle search(::FindFirstFileA((programFolder + "\\*").c_str(), &found));
  if (!search) return names;
  do {
    const std::string name = found.cFileName;
    // Only subfolders are searched, skipping the entries for the folder itself and its parent.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..")
      continue;
    const std::string library = programFolder + "\\" + name + "\\gelvane.dll";
    // Folders without the library are skipped before any load is tried.
    if (::GetFileAttributesA(library.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    // As data: only its texts are read, and nothing in a folder the client
    // does not otherwise load from runs in the elevated process.
    win32::Module module(::LoadLibraryExA(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    // A failed load skips that folder.
    if (module) names.push_back(Widened(NameIn(module.get())));
  } while (::FindNextFileA(search.get(), &found));
  return names;
}

}  // namespace schedule
