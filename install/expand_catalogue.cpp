#include "install/expand_catalogue.h"

#include <windows.h>
#include <lzexpand.h>

#include "catalogue/safe_path.h"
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

// The library from the system folder, else from the client's own
// install\<language>\ folder (systems that came without it).
win32::Module LoadSetupLibrary(const env::RunEnvironment& run, const char* name,
                               transfer::ErrorReport& report) {
  win32::Module library(win32::LoadSystemLibrary(name));
  if (library) return library;
  std::string fallback = win32::Format("%s%s%s\\%s", run.InstallFolder().c_str(), "install\\",
                                       run.Language().c_str(), name);
  if (win32::FitsPathBuffer(fallback))
    library.reset(::LoadLibraryExA(fallback.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library) {
    DWORD error = ::GetLastError();
    report.ReportSystemError(ErrorCaption(win32::Format(" LoadLibraryEx[%s]", fallback.c_str())),
                             error);
  }
  return library;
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
  char expanded[MAX_PATH] = {};
  std::string sourceBuffer = source;
  if (!win32::FitsPathBuffer(source) || ::GetExpandedNameA(sourceBuffer.data(), expanded) != 1)
    expanded[0] = '\0';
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
    if (result == ERROR_SUCCESS) return true;
    if (result == ERROR_DISK_FULL) {
      if (retry()) continue;
      return false;
    }
    report.ReportSystemError(ErrorCaption("pfnSetupDecompressOrCopyFile"), result);
    return false;
  }
}

}  // namespace install
