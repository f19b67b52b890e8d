#pragma once
// The two phases that place the client's own files into the installation
// folder the user chose: build the list of files (set "ScheduleUpdate" of
// the directory map), then copy them. In the client both run behind the
// progress dialog; this interface is where it plugs in.
#include <cstdio>
#include <memory>
#include <string>

#include "catalogue/text_list.h"
#include "env/run_environment.h"
#include "transfer/error_report.h"

namespace schedule {

// The phase result the set-up goes on with; anything else stops it.
inline constexpr int kPhaseDone = 1;

class ClientFilesPlacement {
 public:
  virtual ~ClientFilesPlacement() = default;

  // Fills `copyList` from the installed client's catalogue and directory
  // map (both open), creating the target's folders. `title` and `status`
  // are the texts shown meanwhile.
  virtual int ListClientFiles(const env::RunEnvironment& environment,
                              const std::string& targetFolder, std::FILE* catalogueFile,
                              std::FILE* directoryMapFile, catalogue::TextList& copyList,
                              const std::string& title, const std::string& status) = 0;

  // Copies each listed file from the folder of `sourcePath` (its part up to
  // and including the last backslash) into `destinationFolder` (no trailing
  // backslash), replacing read-only copies.
  virtual int CopyClientFiles(const std::string& sourcePath, const std::string& destinationFolder,
                              const catalogue::TextList& copyList, const std::string& title,
                              const std::string& status) = 0;
};

// Both phases on the calling thread without a window; a failed copy is
// reported through `report` and ends the copy. Used until the progress
// dialog's modes 4 and 5 are bound in.
std::unique_ptr<ClientFilesPlacement> MakeDirectPlacement(transfer::ErrorReport& report);

}  // namespace schedule
