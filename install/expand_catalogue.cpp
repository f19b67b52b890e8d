#include "install/expand_catalogue.h"

#include <windows.h>

#include <optional>

#include "catalogue/safe_path.h"
#include "env/installation.h"
#include "install/expand_lz.h"
#include "install/expansion_target.h"
#include "resources/ids.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/resources.h"
#include "win32/system_library.h"

namespace install {

using transfer::ErrorCaption;

namespace {

using DecompressOrCopy = DWORD(WINAPI*)(PCSTR source, PCSTR target, PUINT compressionType);
constexpr UINT kLzCompression = 1;  // FILE_COMPRESSION_WINLZA

// The library from the system folder, else from the installation's own
// install\<language>\ folder (systems that came without it): never from
// beside a copy of the client elsewhere, which its user may have filled.
win32::Module LoadSetupLibrary(const env::RunEnvironment& run, const char* name,
                               transfer::ErrorReport& report) {
  win32::Module library(win32::LoadSystemLibrary(name));
  if (library) return library;
  std::string fallback = win32::Format("%s%s%s\\%s", env::InstallationFolder(run).c_str(),
                                       "install\\", run.Language().c_str(), name);
  if (win32::FitsPathBuffer(fallback))
    library.reset(::LoadLibraryExA(fallback.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library) {
    DWORD error = ::GetLastError();
    report.ReportSystemError(ErrorCaption(win32::Format(" LoadLibraryEx[%s]", fallback.c_str())),
                             error);
  }
  return library;
}

// Under Wine the setup library opens a compressed file through OpenFile,
// whose path record holds 127 characters; a longer path is refused.
bool BeyondOpenFileLimit(const std::string& source, const std::string& target) {
  return source.size() >= OFS_MAXPATHNAME || target.size() >= OFS_MAXPATHNAME;
}

// What the setup library does, on handles: the target expanded (or
// copied) and given the source's time. The system's code, 0 on success.
DWORD ExpandThroughHandles(HANDLE source, const std::string& target) {
  win32::FileHandle to = CreateExpansionTarget(target);
  if (!to) return ::GetLastError();
  DWORD error = ERROR_SUCCESS;
  if (LzCopyHandles(source, to.get(), &error) < 0) {
    to.reset();
    ::DeleteFileA(target.c_str());
    return error;
  }
  FILETIME written{};
  if (::GetFileTime(source, nullptr, nullptr, &written))
    ::SetFileTime(to.get(), nullptr, nullptr, &written);
  return ERROR_SUCCESS;
}

}  // namespace

bool ExpandCatalogueFile(const env::RunEnvironment& run, const std::string& name,
                         const RetryPrompt& retry, transfer::ErrorReport& report) {
  return ExpandCatalogueFile(run, name, retry, report, SetupLibraryNames{});
}

bool ExpandCatalogueFile(const env::RunEnvironment& run, const std::string& name,
                         const RetryPrompt& retry, transfer::ErrorReport& report,
                         const SetupLibraryNames& libraries) {
  // The setup library goes before the configuration manager it builds on:
  // declared in that order, they are freed in reverse.
  win32::Module configurationManager =
      LoadSetupLibrary(run, libraries.configurationManager, report);
  if (!configurationManager) return false;
  win32::Module setupLibrary = LoadSetupLibrary(run, libraries.setupApi, report);
  if (!setupLibrary) return false;

  if (!catalogue::IsSafeRelativePath(name)) {
    report.ReportText(ErrorCaption(" ExpandCatalogueFile"), "unsafe name: " + name);
    return false;
  }
  const std::string source = run.WorkFolder() + name;
  // Held since its check (the directory map) or opened now: nothing changes
  // it while the library reads it by name.
  win32::FileHandle held = OpenExpansionSource(source);
  std::optional<LzHeader> header;
  if (held) header = ReadLzHeader(held.get());
  std::string expanded;
  if (header) expanded = header->compressed ? ExpandedName(source, header->missing) : source;
  const std::string target = run.WorkFolder() + CatalogueTarget(name, expanded);
  // Expanding a file onto itself would destroy the download.
  if (target == source && win32::PathExists(source)) {
    report.ReportSystemError(ErrorCaption("pfnSetupDecompressOrCopyFile"), ERROR_INVALID_NAME);
    return false;
  }

  auto decompress = win32::GetEntryPoint<DecompressOrCopy>(setupLibrary.get(),
                                                           "SetupDecompressOrCopyFileA");
  if (!decompress) {
    DWORD error = ::GetLastError();
    report.ReportSystemError(ErrorCaption(" GetProcAddress[SetupDecompressOrCopyFile]"), error);
    return false;
  }
  for (;;) {
    UINT type = kLzCompression;
    DWORD result = decompress(source.c_str(), target.c_str(), &type);
    if (result != ERROR_SUCCESS && result != ERROR_DISK_FULL && held &&
        BeyondOpenFileLimit(source, target))
      result = ExpandThroughHandles(held.get(), target);
    if (result == ERROR_SUCCESS) return true;
    if (result == ERROR_DISK_FULL) {
      if (retry(result)) continue;
      return false;
    }
    report.ReportSystemError(ErrorCaption("pfnSetupDecompressOrCopyFile"), result);
    return false;
  }
}

}  // namespace install
