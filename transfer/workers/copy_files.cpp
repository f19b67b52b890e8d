#include "transfer/workers/copy_files.h"

#include "catalogue/safe_path.h"
#include "resources/ids.h"
#include "transfer/progress_messages.h"
#include "transfer/workers/worker_prompts.h"
#include "win32/files.h"
#include "win32/message_box.h"
#include "win32/resources.h"

namespace transfer {

namespace {

enum class CopyStep { Again, End };

// A copy that failed: a full disk lets the user free some space and copy
// the file again, or cancel; any other error is shown and ends the copying.
// Going on with the next name instead would leave the file out of a step
// that still ends as done.
CopyStep OnCopyFailed(DWORD error, WorkerLink& link) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    DiskFullAnswer answer = AskDiskFull(link);
    if (link.StopRequested()) return CopyStep::End;
    if (answer == DiskFullAnswer::Retry) return CopyStep::Again;
  } else {
    // No owner: the box stays up on its own, above every window (this
    // thread has none).
    win32::ShowMessageBox(win32::SystemMessage(error), win32::LoadResString(IDS_ERROR_CAPTION),
                          MB_SYSTEMMODAL | MB_ICONINFORMATION);
    if (link.StopRequested()) return CopyStep::End;
  }
  link.Post(WMU_CANCELLED);
  return CopyStep::End;
}

}  // namespace

void CopyFiles(const CopyParams& params, WorkerLink& link) {
  const std::string destinationPrefix = params.destinationFolder + "\\";
  const size_t cut = params.sourcePath.find_last_of('\\');
  const std::string sourceFolder =
      cut == std::string::npos ? std::string() : params.sourcePath.substr(0, cut + 1);
  WPARAM number = 0;
  for (const std::string& name : params.fileNames) {
    if (link.StopRequested()) return;
    ++number;
    const std::string source = sourceFolder + name;
    const std::string target = destinationPrefix + name;
    link.PostFileName(source);
    link.Post(WMU_PROGRESS, number, kStepAdvance);

    for (;;) {
      DWORD error = 0;
      if (!catalogue::IsSafeRelativePath(name)) {
        error = ERROR_INVALID_NAME;
      } else {
        if (win32::PathExists(target)) ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::CopyFileA(source.c_str(), target.c_str(), FALSE)) error = ::GetLastError();
        // Also after a failed copy: a read-only copy must not stay read-only.
        ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
      }
      if (error == 0) break;
      if (OnCopyFailed(error, link) == CopyStep::End) return;
    }
  }
  link.Post(WMU_DONE);
}

}  // namespace transfer
