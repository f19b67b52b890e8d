#include "transfer/workers/download_components.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/copy_list.h"
#include "catalogue/file_crc.h"
#include "catalogue/safe_path.h"
#include "dialogs/failure_choice_dialog.h"
#include "transfer/byte_range.h"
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
  // CheckFailed when the attempts must go on (continuing what arrived when
  // it was cut short), nothing when it was not fetched ahead.
  std::optional<FileResult> TakeFetchedAhead(const std::string& relativePath,
                                             const std::string& localPath);
  void StartFetchingAhead();
  FileResult Attempts(const std::string& relativePath, const std::string& localPath,
                      int attempts);
  NextStep AskUser(FileResult failure);
  bool Reconnect();
  bool PassesCrcCheck(const std::string& relativePath);
  // The arrived file held against writers, then checked; let go when a
  // check fails, and a failed check noted as a refusal.
  bool HeldAndChecked(const std::string& relativePath, const std::string& localPath);
  // A file that arrived was refused: the log says why, and the user's
  // choice that the server's file, not the connection, failed.
  void Refuse(const std::string& relativePath, const std::string& reason);
  const catalogue::CatalogueIndex& Catalogue();
  // The listing of a file the catalogue does not list; none for the others.
  const OwnListing* OwnListingOf(const std::string& relativePath) const;
  // The most a download of the file may hold.
  uint64_t Limit(const std::string& relativePath);

  // The bytes of this file an earlier attempt left; nothing for another.
  KeptPart KeptOf(const std::string& localPath) const;
  // After a body that was cut short: keeps what arrived for the next
  // attempt when it is worth it, else forgets it (the caller deletes it).
  bool KeepIfCut(const std::string& localPath, const FetchedCopy& copy, const KeptPart& kept,
                 uint64_t limit);
  // The bar counts each byte of the file once: kept bytes that a Try again
  // rolled back are counted when a body continues them, and counted kept
  // bytes that are dropped (a refused range, a 200 that sends it all again)
  // roll the file back to where it started.
  void SettleBar(const KeptPart& kept, const FetchedCopy& copy);
  void PostAdvance(uint64_t bytes);
  // The kept bytes are not continued: the user gave the file up.
  void DropKept();

  const DownloadParams& params_;
  WorkerLink& link_;
  HINTERNET connection_;
  // The download folder's catalogue, read at the first check and kept for
  // the rest of the step: nothing writes it while the step runs, and
  // reading it again for every file cost as much as fetching a small one.
  std::optional<catalogue::CatalogueIndex> catalogue_;
  // Ends (closing its requests) before the session it uses is replaced.
  std::unique_ptr<Prefetcher> prefetch_;
  // What an attempt of the file being fetched left when its body was cut
  // short, for the next attempt to ask for the rest. Only these bytes are
  // ever continued: a file that was in the download folder before (an
  // installed copy, a leftover) is never taken for a start.
  struct Kept {
    std::string localPath;
    KeptPart part;
    bool counted = false;  // on the bar since the file last started or rolled back
  };
  std::optional<Kept> kept_;
  // An attempt of the file being fetched was refused since it started or
  // since the last Try again.
  bool refused_ = false;
};

void Downloader::StartFetchingAhead() {
  prefetch_.reset();
  const catalogue::TextList& queue = *params_.queue;
  if (queue.size() < 2 || !connection_) return;  // nothing to overlap
  std::vector<std::string> paths(queue.begin(), queue.end());
  // A file with kept bytes is continued by the worker itself; fetched
  // ahead, it would start again from nothing.
  if (kept_ && params_.downloadFolder + paths.front() == kept_->localPath)
    paths.erase(paths.begin());
  // Read before the threads start: they share it and never change it.
  const catalogue::CatalogueIndex& listed = Catalogue();
  const std::string section = params_.directoryName;
  const std::shared_ptr<const OwnListings> own = params_.ownListings;
  prefetch_ = std::make_unique<Prefetcher>(
      connection_, params_.downloadFolder, std::move(paths),
      [&listed, section, own](const std::string& path) {
        if (own) {
          auto it = own->find(path);
          if (it != own->end()) return it->second.size;
        }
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
      if (kept_) kept_->counted = false;
    } else {
      current = queue.front();
      kept_.reset();
      link_.Post(WMU_PROGRESS, 0, kStepNewFile);
    }
    again = false;
    refused_ = false;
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
        DropKept();
        link_.Post(WMU_CANCELLED);
        return;
      default:
        break;
    }
    if (result == FileResult::CheckFailed && OwnListingOf(current) && params_.leftOut) {
      // The caller takes the file another way: nobody is asked. A failed
      // transfer still is: the connection, not the file, failed.
      DropKept();
      params_.leftOut->push_back(current);
      queue.pop_front();
      continue;
    }
    switch (AskUser(result)) {
      case NextStep::Again:
        again = true;
        break;
      case NextStep::Stop:
        DropKept();
        link_.Post(WMU_STOPPED);
        return;
      case NextStep::Cancel:
        DropKept();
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
    // What the caller can do without is not fetched again once refused.
    if (OwnListingOf(relativePath) && refused_) return *ahead;
    --attempts;
  }
  try {
    return Attempts(relativePath, localPath, attempts);
  } catch (const InternetError& error) {
    link_.NoteFailure(error.Code());
    // Kept bytes stay for the retry the user may choose.
    if (KeptOf(localPath).bytes == 0) ::DeleteFileA(localPath.c_str());
    return link_.StopRequested() ? FileResult::Stopped : FileResult::TransferFailed;
  }
}

std::optional<FileResult> Downloader::TakeFetchedAhead(const std::string& relativePath,
                                                       const std::string& localPath) {
  if (!prefetch_) return std::nullopt;
  uint64_t counted = 0, wholeLength = 0;
  Prefetcher::Outcome outcome = prefetch_->Take(
      relativePath,
      [this](uint64_t bytes) {
        link_.Post(WMU_PROGRESS, static_cast<WPARAM>(bytes), kStepAdvance);
      },
      &counted, &wholeLength);
  if (link_.StopRequested()) return FileResult::Stopped;
  if (outcome == Prefetcher::Outcome::NotPlanned) return std::nullopt;
  if (outcome == Prefetcher::Outcome::Arrived && HeldAndChecked(relativePath, localPath))
    return FileResult::Ok;
  if (outcome == Prefetcher::Outcome::Cut) {
    // Every byte of it is on the bar already.
    kept_ = Kept{localPath, KeptPart{counted, wholeLength}, true};
    return FileResult::CheckFailed;
  }
  ::DeleteFileA(localPath.c_str());
  return FileResult::CheckFailed;
}

FileResult Downloader::Attempts(const std::string& relativePath, const std::string& localPath,
                                int attempts) {
  WorkerRequest request(connection_, relativePath, link_);
  // Never more than the catalogue lists: a longer body fails its check
  // anyway, and a server must not be able to fill the disk with it.
  const uint64_t limit = Limit(relativePath);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (link_.StopRequested()) return FileResult::Stopped;
    const KeptPart kept = KeptOf(localPath);
    FetchedCopy copy, soFar;
    try {
      copy = FetchIntoFile(request.request, true, localPath, link_, limit, kept, &soFar);
    } catch (const InternetError&) {
      // A read that failed or timed out once the answer had come: what
      // arrived stays for the next attempt. Without an answer the file is
      // as it was.
      if (soFar.fetch.statusCode != 0) {
        SettleBar(kept, soFar);
        if (!KeepIfCut(localPath, soFar, kept, limit)) ::DeleteFileA(localPath.c_str());
      }
      throw;
    }
    switch (copy.kind) {
      case FetchedCopy::Stopped:
        return FileResult::Stopped;
      case FetchedCopy::UserCancelled:
        kept_.reset();
        return FileResult::Cancelled;
      case FetchedCopy::WriteFailed:
        kept_.reset();
        return FileResult::TransferFailed;
      case FetchedCopy::TooLong:
        // An error page past the size is no file of the server's refused.
        if (copy.fetch.statusCode == 200 || copy.from > 0)
          Refuse(relativePath, "longer than the " + std::to_string(limit) +
                                   " bytes its catalogue entry lists");
        break;
      default:
        break;
    }
    SettleBar(kept, copy);
    // An error page or a cut-off body is never checked as if it were the
    // file; a 206 counts only as the rest of the kept bytes.
    const bool answered = copy.kind == FetchedCopy::Fetched &&
                          (copy.fetch.statusCode == 200 || copy.from > 0);
    if (answered && copy.fetch.Complete()) {
      // Whole, by its length: checked as any file is, and never continued
      // again. One that fails after a resume is fetched whole next time.
      kept_.reset();
      if (HeldAndChecked(relativePath, localPath)) return FileResult::Ok;
    } else if (answered && KeepIfCut(localPath, copy, kept, limit)) {
      continue;
    }
    kept_.reset();
    ::DeleteFileA(localPath.c_str());
    if (OwnListingOf(relativePath)) break;
  }
  return FileResult::CheckFailed;
}

KeptPart Downloader::KeptOf(const std::string& localPath) const {
  return kept_ && kept_->localPath == localPath ? kept_->part : KeptPart{};
}

bool Downloader::KeepIfCut(const std::string& localPath, const FetchedCopy& copy,
                           const KeptPart& kept, uint64_t limit) {
  const uint64_t whole =
      copy.from > 0 ? kept.whole : WholeLengthOf(copy.fetch.announcedLength, limit);
  const uint64_t bytes = copy.from + copy.fetch.bytes;
  const bool ok = copy.fetch.statusCode == (copy.from > 0 ? 206u : 200u) && !copy.fetch.stopped &&
                  WorthKeeping(bytes, whole);
  if (ok)
    kept_ = Kept{localPath, KeptPart{bytes, whole}, true};
  else
    kept_.reset();
  return ok;
}

void Downloader::SettleBar(const KeptPart& kept, const FetchedCopy& copy) {
  if (kept.bytes == 0 || !kept_) return;
  if (copy.from > 0) {
    if (!kept_->counted) PostAdvance(copy.from);
  } else if (kept_->counted) {
    link_.Post(WMU_PROGRESS, 0, kStepRetry);
    PostAdvance(copy.fetch.bytes);
  }
  kept_->counted = true;
}

void Downloader::PostAdvance(uint64_t bytes) {
  // A message carries at most what a WPARAM holds.
  constexpr uint64_t kLargest = 0x40000000;
  for (; bytes > 0; bytes -= bytes < kLargest ? bytes : kLargest)
    link_.Post(WMU_PROGRESS, static_cast<WPARAM>(bytes < kLargest ? bytes : kLargest),
               kStepAdvance);
}

void Downloader::DropKept() {
  if (kept_) ::DeleteFileA(kept_->localPath.c_str());
  kept_.reset();
}

bool Downloader::HeldAndChecked(const std::string& relativePath, const std::string& localPath) {
  // Held before its checks read it, and until its expansion has read it:
  // no other program can change a file between its check and its use.
  std::string refusal;
  const OwnListing* own = OwnListingOf(relativePath);
  if (!win32::HeldDownloads().Hold(localPath)) {
    // Not the server's doing: no refusal.
  } else if (own) {
    if (!own->check) refusal = "nothing to check it against";
    else if ((refusal = own->check(params_.downloadFolder, relativePath)).empty()) return true;
  } else if (!PassesCrcCheck(relativePath)) {
    refusal = "size or CRC-32 mismatch";
  } else if (!params_.furtherCheck) {
    return true;
  } else if ((refusal = params_.furtherCheck(params_.downloadFolder, relativePath)).empty()) {
    return true;
  }
  win32::HeldDownloads().Release(localPath);
  if (!refusal.empty()) Refuse(relativePath, refusal);
  return false;
}

void Downloader::Refuse(const std::string& relativePath, const std::string& reason) {
  refused_ = true;
  link_.NoteRefusal(relativePath, reason);
}

const catalogue::CatalogueIndex& Downloader::Catalogue() {
  if (!catalogue_)
    catalogue_ = catalogue::CatalogueIndex::FromFile(params_.downloadFolder + "versions.ini");
  return *catalogue_;
}

const OwnListing* Downloader::OwnListingOf(const std::string& relativePath) const {
  if (!params_.ownListings) return nullptr;
  auto it = params_.ownListings->find(relativePath);
  return it == params_.ownListings->end() ? nullptr : &it->second;
}

uint64_t Downloader::Limit(const std::string& relativePath) {
  if (const OwnListing* own = OwnListingOf(relativePath)) return own->size;
  return catalogue::ListedSize(Catalogue(), params_.directoryName, relativePath);
}

bool Downloader::PassesCrcCheck(const std::string& relativePath) {
  return catalogue::VerifyFileCrc(Catalogue(), params_.directoryName, params_.downloadFolder,
                                  relativePath);
}

NextStep Downloader::AskUser(FileResult failure) {
  for (;;) {
    if (link_.StopRequested()) return NextStep::Stopped;
    dialogs::FailureChoiceDialog prompt(
        link_.Dialog(), failure == FileResult::CheckFailed && refused_
                            ? dialogs::FailureChoiceDialog::Cause::RefusedFile
                            : dialogs::FailureChoiceDialog::Cause::NoConnection);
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
