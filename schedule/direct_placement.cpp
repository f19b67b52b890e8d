// The placement of the client's files without a progress window.
#include <windows.h>

#include "catalogue/copy_list.h"
#include "resources/ids.h"
#include "schedule/client_files.h"
#include "win32/resources.h"

namespace schedule {

namespace {

// The set-up stops on any value other than kPhaseDone; this one is returned after a failed copy.
constexpr int kPhaseCancelled = 2;

class DirectPlacement : public ClientFilesPlacement {
 public:
  explicit DirectPlacement(transfer::ErrorReport& report) : report_(report) {}

  // The title and status texts are ignored because nothing is shown. The list comes from the
  // directory map's "ScheduleUpdate" set.
  int ListClientFiles(const env::RunEnvironment& environment, const std::string& targetFolder,
                      std::FILE* catalogueFile, std::FILE* directoryMapFile,
                      catalogue::TextList& copyList, const std::string&,
                      const std::string&) override {
    catalogue::BuildCopyList(environment, copyList, "ScheduleUpdate", targetFolder,
                             catalogueFile, directoryMapFile);
    return kPhaseDone;
  }

  int CopyClientFiles(const std::string& sourcePath, const std::string& destinationFolder,
                      const catalogue::TextList& copyList, const std::string&,
                      const std::string&) override {
    // With no backslash, rfind gives npos, and npos + 1 wraps to 0. The source folder is then
    // empty, and names are taken relative to the current folder.
    std::string sourceFolder = sourcePath.substr(0, sourcePath.rfind('\\') + 1);
    for (const std::string& name : copyList) {
      std::string source = sourceFolder + name;
      std::string target = destinationFolder + "\\" + name;
      ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
      BOOL copied = ::CopyFileA(source.c_str(), target.c_str(), FALSE);
      // The error is read at once, before the next SetFileAttributesA call can change the last
      // error.
      DWORD error = copied ? 0 : ::GetLastError();
      ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!copied) {
        report_.ReportSystemError(transfer::ErrorCaption(" CopyFile " + source),
                                  error != 0 ? error : ERROR_GEN_FAILURE);
        return kPhaseCancelled;
      }
    }
    return kPhaseDone;
  }

 private:
  transfer::ErrorReport& report_;
};

}  // namespace

std::unique_ptr<ClientFilesPlacement> MakeDirectPlacement(transfer::ErrorReport& report) {
  return std::make_unique<DirectPlacement>(report);
}

}  // namespace schedule
