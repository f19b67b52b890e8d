/*
 * Places the client's files behind the modal transfer::ProgressDialog. Each phase builds a dialog
 * in the matching mode, runs it with DoModal and returns its result as an int.
 * MakeProgressPlacement gives a new placement on each call, owned by the caller.
 */
#include "schedule/progress_placement.h"

#include "transfer/progress_dialog.h"

namespace schedule {

namespace {

class ProgressPlacement : public ClientFilesPlacement {
 public:
  int ListClientFiles(const env::RunEnvironment& environment, const std::string& targetFolder,
                      std::FILE* catalogueFile, std::FILE* directoryMapFile,
                      catalogue::TextList& copyList, const std::string& title,
                      const std::string& status) override {
    transfer::ProgressDialog dialog(status, title, nullptr, &environment, targetFolder, copyList,
                                    catalogueFile, directoryMapFile);
    return static_cast<int>(dialog.DoModal());
  }

  int CopyClientFiles(const std::string& sourcePath, const std::string& destinationFolder,
                      const catalogue::TextList& copyList, const std::string& title,
                      const std::string& status) override {
    transfer::ProgressDialog dialog(status, title, nullptr, destinationFolder, sourcePath,
                                    copyList);
    // The copy mode counts files.
    dialog.range = copyList.size();
    // The range is set before DoModal, which returns only when the dialog closes: 40 files in the
    // list give a range of 40.
    return static_cast<int>(dialog.DoModal());
  }
};

}  // namespace

std::unique_ptr<ClientFilesPlacement> MakeProgressPlacement() {
  return std::make_unique<ProgressPlacement>();
}

}  // namespace schedule
