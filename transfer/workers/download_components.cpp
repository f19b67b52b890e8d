#include "transfer/workers/download_components.h"

#include <memory>
#include <optional>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/copy_list.h"
#include "catalogue/file_crc.h"
#include "catalogue/safe_path.h"
#include "dialogs/failure_choice_dialog.h"
#include "transfer/internet_error.h"
#include "transfer/progress_messages.h"
#include "transfer/server_session.h"
#include "transfer/workers/fetch_into_file.h"
#include "transfer/workers/prefetch.h"
#include "transfer/workers/worker_prompts.h"
#include "win32/files.h"
#include "win32/held_files.h"

namespace transfer {

namespace {

enum class FileResult { Ok, CheckFailed, TransferFailed, Cancelled, Stopped };
enum class NextStep { Again, Stop, Cancel, Stopped };

class Downloader {
 public:
  Downloader(const DownloadParams& params, WorkerLink& link)
      : params_(params), link_(link), connection_(params.connection) {}

  void Run();

 private:
  FileResult Fetch(const std::string& relativePath);
  // The file fetched ahead, taken in its turn. It counts as the file's
  // first attempt, bar included: Ok when it arrived and passes the checks,
  // CheckFailed when the attempts must go on, nothing when it was not
  // fetched ahead.
  std::optional<FileResult> TakeFetchedAhead(const std::string& relativePath,
                                             const std::string& localPath);
  void StartFetchingAhead();
  FileResult Attempts(const std::string& relativePath, const std::string& localPath,
                      int attempts);
  NextStep AskUser(FileResult failure);
  bool Reconnect();
  bool PassesCrcCheck(const std::string& relativePath);
  // The arrived file held against writers, then checked; let go when a
  // check fails.
  bool HeldAndChecked(const std::string& relativePath, const std::string& localPath);
  const catalogue::CatalogueIndex& Catalogue();

  const DownloadParams& params_;
  WorkerLink& link_;
  HINTERNET connection_;
  // The download folder's catalogue, read at the first check and kept for
  // the rest of the step: nothing writes it while the step runs, and
  // reading it again for every file cost as much as fetching a small one.
  std::optional<catalogue::CatalogueIndex> catalogue_;
  // Ends (closing its requests) before the session it uses is replaced.
  std::unique_ptr<Prefetcher> prefetch_;
};

void Downloader::StartFetchingAhead() {
  prefetch_.reset();
  const catalogue::TextList& queue = *params_.queue;
  if (queue.size() < 2 || !connection_) return;  // nothing to overlap
  // Read before the threads start: they share it and never change it.
  const catalogue::CatalogueIndex& listed = Catalogue();
  const std::string section = params_.directoryName;
  prefetch_ = std::make_unique<Prefetcher>(
      connection_, params_.downloadFolder, std::vector<std::string>(queue.begin(), queue.end()),
      [&listed, section](const std::string& path) {
        return catalogue::ListedSize(listed, section, path);
      },
      link_);
}

void Downloader::Run() {
  catalogue::TextList& queue = *params_.queue;
  link_.Post(WMU_STATUS_TEXT, kFileNamesFollow);
  StartFetchingAhead();
  bool again = false;
  std::string current;
  while (!queue.empty()) {
    if (link_.StopRequested()) return;
    if (again) {
      link_.Post(WMU_PROGRESS, 0, kStepRetry);
    } else {
      current = queue.front();
      link_.Post(WMU_PROGRESS, 0, kStepNewFile);
    }
    again = false;
    link_.PostFileName(current);
    FileResult result = Fetch(current);
    switch (result) {
      case FileResult::Ok:
        if (link_.StopRequested()) return;
        queue.pop_front();
        continue;
      case FileResult::Stopped:
        return;
      case FileResult::Cancelled:  // at the disk-full prompt
        link_.Post(WMU_CANCELLED);
        return;
      default:
        break;
    }
    switch (AskUser(result)) {
      case NextStep::Again:
        again = true;
        break;
      case NextStep::Stop:
        link_.Post(WMU_STOPPED);
        return;
      case NextStep::Cancel:
        link_.Post(WMU_CANCELLED);
        return;
      case NextStep::Stopped:
        return;
    }
  }
  link_.Post(WMU_DONE);
}

FileResult Downloader::Fetch(const std::string& relativePath) {
  // Never written outside the download folder.
  if (!catalogue::IsSafeRelativePath(relativePath)) return FileResult::CheckFailed;
  const std::string localPath = params_.downloadFolder + relativePath;
  // A file fetched again is ours to rewrite.
  win32::HeldDownloads().Release(localPath);
  // A folder part is made below the download folder; a download folder
  // that has gone is not made again (the check then fails as it should).
  // Most files go into a folder an earlier one made: one look then saves a
  // creation attempt for every level of the path.
  const std::string folder = win32::FolderOf(localPath);
  if (relativePath.find('\\') != std::string::npos && !win32::IsFolder(folder) &&
      win32::IsFolder(params_.downloadFolder))
    win32::CreateFolder(folder);
  int attempts = kComponentAttempts;
  if (std::optional<FileResult> ahead = TakeFetchedAhead(relativePath, localPath)) {
    if (*ahead != FileResult::CheckFailed) return *ahead;
    --attempts;
  }
  try {
    return Attempts(relativePath, localPath, attempts);
  } catch (const InternetError& error) {
    link_.NoteFailure(error.Code());
    ::DeleteFileA(localPath.c_str());
    return link_.StopRequested() ? FileResult::Stopped : FileResult::TransferFailed;
  }
}

std::optional<FileResult> Downloader::TakeFetchedAhead(const std::string& relativePath,
                                                       const std::string& localPath) {
  if (!prefetch_) return std::nullopt;
  uint64_t counted = 0;
  Prefetcher::Outcome outcome = prefetch_->Take(
      relativePath,
      [this](uint64_t bytes) {
        link_.Post(WMU_PROGRESS, static_cast<WPARAM>(bytes), kStepAdvance);
      },
      &counted);
  if (link_.StopRequested()) return FileResult::Stopped;
  if (outcome == Prefetcher::Outcome::NotPlanned) return std::nullopt;
  if (outcome == Prefetcher::Outcome::Arrived && HeldAndChecked(relativePath, localPath))
    return FileResult::Ok;
  ::DeleteFileA(localPath.c_str());
  return FileResult::CheckFailed;
}

FileResult Downloader::Attempts(const std::string& relativePath, const std::string& localPath,
                                int attempts) {
  WorkerRequest request(connection_, relativePath, link_);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (link_.StopRequested()) return FileResult::Stopped;
    // Never more than the catalogue lists: a longer body fails its check
    // anyway, and a server must not be able to fill the disk with it.
    FetchedCopy copy = FetchIntoFile(request.request, true, localPath, link_,
                                     catalogue::ListedSize(Catalogue(), params_.directoryName,
                                                           relativePath));
    switch (copy.kind) {
      case FetchedCopy::Stopped:
        return FileResult::Stopped;
      case FetchedCopy::UserCancelled:
        return FileResult::Cancelled;
      case FetchedCopy::WriteFailed:
        return FileResult::TransferFailed;
      default:
        break;
    }
    // An error page or a cut-off body is never checked as if it were the file.
    const bool arrived = copy.kind == FetchedCopy::Fetched && copy.fetch.statusCode == 200 &&
                         copy.fetch.Complete();
    if (arrived && HeldAndChecked(relativePath, localPath)) return FileResult::Ok;
    ::DeleteFileA(localPath.c_str());
  }
  return FileResult::CheckFailed;
}

bool Downloader::HeldAndChecked(const std::string& relativePath, const std::string& localPath) {
  // Held before its checks read it, and until its expansion has read it:
  // no other program can change a file between its check and its use.
  if (win32::HeldDownloads().Hold(localPath) && PassesCrcCheck(relativePath) &&
      (!params_.furtherCheck || params_.furtherCheck(params_.downloadFolder, relativePath)))
    return true;
  win32::HeldDownloads().Release(localPath);
  return false;
}

const catalogue::CatalogueIndex& Downloader::Catalogue() {
  if (!catalogue_)
    catalogue_ = catalogue::CatalogueIndex::FromFile(params_.downloadFolder + "versions.ini");
  return *catalogue_;
}

bool Downloader::PassesCrcCheck(const std::string& relativePath) {
  return catalogue::VerifyFileCrc(Catalogue(), params_.directoryName, params_.downloadFolder,
                                  relativePath);
}

NextStep Downloader::AskUser(FileResult failure) {
  for (;;) {
    if (link_.StopRequested()) return NextStep::Stopped;
    dialogs::FailureChoiceDialog prompt(link_.Dialog());
    prompt.DoModal();
    if (link_.StopRequested()) return NextStep::Stopped;
    switch (prompt.choice) {
      case dialogs::FailureChoiceDialog::kTryAgain:  // button 1004
        if (failure == FileResult::CheckFailed || Reconnect()) return NextStep::Again;
        break;  // still no connection: ask again
      case dialogs::FailureChoiceDialog::kStop:  // the dialog's cancel command
        if (ConfirmCancel(link_)) return link_.StopRequested() ? NextStep::Stopped : NextStep::Cancel;
        break;
      default:  // button 1003 (and the OK command)
        return NextStep::Stop;
    }
  }
}

// After a failed transfer: a fresh session made like the old one.
bool Downloader::Reconnect() {
  std::unique_ptr<ServerSession>* slot = params_.session;
  if (!slot || !*slot) return false;
  prefetch_.reset();  // its requests belong to the connection about to close
  try {
    *slot = ReplaceSession(std::move(*slot));
  } catch (const InternetError&) {
    return false;  // no session could be opened; the next retry finds none
  }
  if (!*slot || !(*slot)->GetConnection()) return false;
  connection_ = (*slot)->GetConnection();
  StartFetchingAhead();
  return true;
}

}  // namespace

void DownloadComponents(const DownloadParams& params, WorkerLink& link) {
  Downloader(params, link).Run();
}

}  // namespace transfer
