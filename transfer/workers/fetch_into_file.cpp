#include "transfer/workers/fetch_into_file.h"

#include <functional>

#include "transfer/internet_error.h"
#include "transfer/workers/download_writer.h"

namespace transfer {

FetchedCopy FetchIntoFile(HttpRequest& request, bool send, const std::string& path,
                          WorkerLink& link, uint64_t limit) {
  FetchedCopy copy;
  win32::FileHandle file = OpenDownloadFile(path);
  link.TrackFile(file ? file.get() : INVALID_HANDLE_VALUE);
  if (!file) {
    if (send) SendRequest(request, link);
    copy.kind = FetchedCopy::NotOpened;
    return copy;
  }
  DownloadWriter writer(link, file.get(), limit);
  try {
    if (send) SendRequest(request, link);
    PendingRequest pending(link, request.Handle());
    copy.fetch = request.ReadBody(std::ref(writer));
  } catch (const InternetError&) {
    link.CloseFile(file);
    if (link.StopRequested()) {
      copy.kind = FetchedCopy::Stopped;
      return copy;
    }
    throw;
  }
  link.CloseFile(file);
  switch (writer.outcome()) {
    case DownloadWriter::Outcome::Stopped:
      copy.kind = FetchedCopy::Stopped;
      break;
    case DownloadWriter::Outcome::UserCancelled:
      ::DeleteFileA(path.c_str());
      copy.kind = FetchedCopy::UserCancelled;
      break;
    case DownloadWriter::Outcome::Failed:
      ::DeleteFileA(path.c_str());
      copy.kind = FetchedCopy::WriteFailed;
      break;
    case DownloadWriter::Outcome::TooLong:
      ::DeleteFileA(path.c_str());
      copy.kind = FetchedCopy::TooLong;
      break;
    case DownloadWriter::Outcome::Writing:
      copy.kind = link.StopRequested() ? FetchedCopy::Stopped : FetchedCopy::Fetched;
      break;
  }
  return copy;
}

void SendRequest(HttpRequest& request, WorkerLink& link) {
  PendingRequest pending(link, request.Handle());
  request.Send();
}

void CloseRequest(HttpRequest& request, WorkerLink& link) {
  if (link.RequestClosedByStop(request.Handle()))
    request.Release();
  else
    request.Close();
}

}  // namespace transfer
