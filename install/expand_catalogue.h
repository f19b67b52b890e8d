#pragma once
// Expansion of a downloaded catalogue (versions.in_, directories.in_) with
// the setup API, loaded by name.
#include <string>

#include "env/run_environment.h"
#include "install/retry_prompt.h"
#include "transfer/error_report.h"

namespace install {

// Expands work folder + `name` beside itself (versions.in_ becomes
// versions.ini) with SetupDecompressOrCopyFileA. "cfgmgr32.dll" and
// "setupapi.dll" are loaded from the system's search path or else from the
// installation's install\<language>\ (env/installation.h: InstallDir's when
// set, else the run's install folder). A full disk asks `retry`.
//
// False, after a report, when a library or the entry point is missing, when
// the call fails, or when a full disk was given up: the run must never go on
// with a catalogue that was not expanded.
bool ExpandCatalogueFile(const env::RunEnvironment& run, const std::string& name,
                         const RetryPrompt& retry, transfer::ErrorReport& report);

// The libraries by name; tests name one that is missing.
struct SetupLibraryNames {
  const char* configurationManager = "cfgmgr32.dll";
  const char* setupApi = "setupapi.dll";
};
bool ExpandCatalogueFile(const env::RunEnvironment& run, const std::string& name,
                         const RetryPrompt& retry, transfer::ErrorReport& report,
                         const SetupLibraryNames& libraries);

}  // namespace install
