#include "transfer/workers/fetch_catalogue.h"

#include <algorithm>
#include <string>

#include "catalogue/file_crc.h"
#include "transfer/internet_error.h"
#include "transfer/progress_messages.h"
#include "transfer/server_session.h"
#include "transfer/workers/fetch_into_file.h"

namespace transfer {

namespace {

const char* const kCataloguePath = "versions.in_";
const char* const kSignaturePath = "versions.sig";
// More than any key signs with (16384 bits): a longer body is kept only to
// this length plus one byte, for the check to refuse by its length.
constexpr size_t kLargestSignature = 4096;

enum class Outcome { Done, Failed, Cancelled, Stopped, TryAgain };

// A copy is usable when its body arrived whole with status 200.
bool Usable(const FetchedCopy& copy) {
  return copy.kind == FetchedCopy::Fetched && copy.fetch.statusCode == 200 &&
         copy.fetch.Complete();
}

// What ends an attempt early: stop, cancel or failing writes, and a body
// past the limit (the attempt failed: the other copy is not fetched).
bool EndsAttempt(const FetchedCopy& copy, uint64_t limit, WorkerLink& link, Outcome& outcome) {
  switch (copy.kind) {
    case FetchedCopy::TooLong:
      link.NoteRefusal(kCataloguePath,
                       "the server's catalogue went past its limit of " + std::to_string(limit) +
                           " bytes and was stopped there");
      outcome = Outcome::TryAgain;
      return true;
    case FetchedCopy::Stopped:
      outcome = Outcome::Stopped;
      return true;
    case FetchedCopy::UserCancelled:
      outcome = Outcome::Cancelled;
      return true;
    case FetchedCopy::WriteFailed:
      outcome = Outcome::Failed;  // a transfer failure: no further attempt
      return true;
    default:
      return false;
  }
}

Outcome Attempt(const CatalogueParams& params, const std::string& first,
                const std::string& second, WorkerLink& link) {
  Outcome outcome = Outcome::TryAgain;
  const uint64_t limit = CatalogueSizeLimit(params.installedSize);
  FetchedCopy firstCopy;
  {
    WorkerRequest request(params.connection, kCataloguePath, link);
    SendRequest(request.request, link);
    link.Post(WMU_STATUS_TEXT, kFileNamesFollow);
    link.PostFileName("versions.ini");
    firstCopy = FetchIntoFile(request.request, false, first, link, limit);
    if (EndsAttempt(firstCopy, limit, link, outcome)) return outcome;
  }
  FetchedCopy secondCopy;
  {
    WorkerRequest request(params.connection, kCataloguePath, link);
    SendRequest(request.request, link);
    link.PostFileName("versions.tmp");
    secondCopy = FetchIntoFile(request.request, false, second, link, limit);
    if (EndsAttempt(secondCopy, limit, link, outcome)) return outcome;
    link.Post(WMU_PROGRESS, 0, kStepNewFile);
  }
  // A copy that was never written is not a catalogue, even though the CRC
  // texts of two missing files agree.
  const bool bothUsable = Usable(firstCopy) && Usable(secondCopy);
  const bool bigEnough = firstCopy.fetch.bytes >= kSmallestCatalogue;
  if (bothUsable && bigEnough &&
      catalogue::FileCrcText(first) == catalogue::FileCrcText(second))
    return Outcome::Done;
  return Outcome::TryAgain;
}

// The catalogue's signature into the work folder, kept only when it came
// with status 200; whether it is the right one is the caller's to decide,
// and a missing one is left missing.
void FetchSignature(const CatalogueParams& params, WorkerLink& link) {
  const std::string path = params.workFolder + kSignaturePath;
  ::DeleteFileA(path.c_str());
  WorkerRequest request(params.connection, kSignaturePath, link);
  link.PostFileName(kSignaturePath);
  SendRequest(request.request, link);
  std::string body;
  FetchResult result;
  {
    PendingRequest pending(link, request.request.Handle());
    result = request.request.ReadBody([&body](const char* data, DWORD size) {
      body.append(data, std::min<size_t>(size, kLargestSignature + 1 - body.size()));
      return body.size() <= kLargestSignature;
    });
  }
  if (link.StopRequested() || result.statusCode != 200 || (!result.stopped && !result.Complete()))
    return;
  win32::FileHandle file(OpenDownloadFile(path));
  DWORD written = 0;
  if (!file || !::WriteFile(file.get(), body.data(), static_cast<DWORD>(body.size()), &written,
                            nullptr) ||
      written != body.size()) {
    file.reset();
    ::DeleteFileA(path.c_str());
  }
}

}  // namespace

void FetchCatalogue(const CatalogueParams& params, WorkerLink& link) {
  if (params.session) params.session->SetStatusWindow(params.dialog);
  const std::string first = params.workFolder + "versions.in_";
  const std::string second = params.workFolder + "versions.tmp";
  Outcome outcome = Outcome::TryAgain;
  try {
    for (int attempt = 0; attempt < kCatalogueAttempts && outcome == Outcome::TryAgain; ++attempt) {
      if (link.StopRequested()) return;
      outcome = Attempt(params, first, second, link);
      // Nothing of a failed or cancelled attempt may pass for a catalogue.
      if (outcome != Outcome::Done && outcome != Outcome::Stopped) {
        ::DeleteFileA(first.c_str());
        ::DeleteFileA(second.c_str());
      }
    }
    if (outcome == Outcome::Done && params.fetchSignature) FetchSignature(params, link);
  } catch (const InternetError& error) {
    if (link.StopRequested()) return;
    link.NoteFailure(error.Code());
    outcome = Outcome::Failed;  // no further attempt
    ::DeleteFileA(first.c_str());
    ::DeleteFileA(second.c_str());
  }
  switch (outcome) {
    case Outcome::Done:
      link.Post(WMU_DONE);
      break;
    case Outcome::Cancelled:
      link.Post(WMU_CANCELLED);
      break;
    case Outcome::Stopped:
      break;  // the dialog has ended: nothing more to say
    default:
      link.Post(WMU_FAILED);
      break;
  }
}

}  // namespace transfer
