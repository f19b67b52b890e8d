/*
 * Fetches one HTTP body into one local file, optionally continuing bytes an earlier attempt left
 * there. The file is opened (the kept file if it still matches, else a fresh one) and registered
 * with the link. The request is sent, with a Range when continuing, and the answer decides where
 * the body goes. A DownloadWriter bounded by what is left of the limit then takes every chunk. Its
 * outcome becomes the FetchedCopy kind, and the file is deleted for a cancel, a failure or an
 * overlong body.
 */
#include "transfer/workers/fetch_into_file.h"

#include <functional>
#include <optional>

#include "transfer/byte_range.h"
#include "transfer/internet_error.h"
#include "transfer/workers/download_writer.h"
#include "win32/files.h"

namespace transfer {

namespace {

// The file holding the kept bytes, opened as it is; invalid when it cannot
// be opened or no longer holds exactly those bytes (then it is fetched whole).
win32::FileHandle OpenKeptFile(const std::string& path, uint64_t bytes) {
  // OPEN_EXISTING: a missing file yields an invalid handle, so the caller falls back to a full
  // fetch.
  win32::FileHandle file =
      win32::OpenFileRetrying(path, GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING);
  LARGE_INTEGER size = {};
  if (file && (!::GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) != bytes))
    file.reset();
  return file;
}

bool MoveToEnd(HANDLE file) {
  LARGE_INTEGER zero = {};
  return ::SetFilePointerEx(file, zero, nullptr, FILE_END) != 0;
}

}  // namespace

FetchedCopy FetchIntoFile(HttpRequest& request, bool send, const std::string& path,
                          WorkerLink& link, uint64_t limit, const KeptPart& kept,
                          FetchedCopy* soFar) {
  FetchedCopy copy;
  win32::FileHandle file;
  uint64_t from = 0;
  // Kept bytes are used only when this call sends the request, since the Range must go with that
  // send.
  if (send && kept.bytes > 0) {
    file = OpenKeptFile(path, kept.bytes);
    if (file) from = kept.bytes;
  }
  if (!file) file = OpenDownloadFile(path);
  // Registered before any write; an unopened file is passed as INVALID_HANDLE_VALUE.
  link.TrackFile(file ? file.get() : INVALID_HANDLE_VALUE);
  if (!file) {
    if (send) SendRequest(request, link);
    copy.kind = FetchedCopy::NotOpened;
    return copy;
  }
  // Reset first, so a status of 0 tells the caller that no answer came before a throw.
  if (soFar) *soFar = FetchedCopy();
  // Made once the answer says where the body goes: an appended one may add
  // only what the kept bytes leave of the limit.
  std::optional<DownloadWriter> writer;
  try {
    if (send) SendRequest(request, link, from);
    if (from > 0) {
      RangeAnswer answer =
          JudgeRangeAnswer(request.StatusCode(), request.ContentRange(), from, kept.whole);
      // A 200 writes from byte 0, where the pointer still is.
      const bool placed = answer == RangeAnswer::Append ? MoveToEnd(file.get())
                          : answer == RangeAnswer::FromStart ? ::SetEndOfFile(file.get()) != 0
                                                              : false;
      if (!placed) {
        link.CloseFile(file);
        ::DeleteFileA(path.c_str());
        copy.kind = link.StopRequested() ? FetchedCopy::Stopped : FetchedCopy::RangeRefused;
        return copy;
      }
      if (answer == RangeAnswer::Append) copy.from = from;
    }
    // Example: limit 1000 with 600 kept bytes appended gives the writer 400. A limit at or below
    // the kept bytes gives 0, so the first chunk already reads as TooLong.
    writer.emplace(link, file.get(), limit > copy.from ? limit - copy.from : 0);
    PendingRequest pending(link, request.Handle());
    if (soFar) {
      soFar->fetch.statusCode = request.StatusCode();
      soFar->fetch.announcedLength = request.ContentLength();
      soFar->from = copy.from;
    }
    // std::ref makes the body read drive this writer itself, so its outcome and byte count stay
    // readable afterwards.
    copy.fetch = request.ReadBody(std::ref(*writer));
  } catch (const InternetError&) {
    link.CloseFile(file);
    if (link.StopRequested()) {
      copy.kind = FetchedCopy::Stopped;
      return copy;
    }
    if (soFar && writer) soFar->fetch.bytes = writer->bytesWritten();
    throw;
  }
  link.CloseFile(file);
  // The writer always holds a value here, because every path out of the try that skips emplace
  // returns or rethrows.
  switch (writer->outcome()) {
    case DownloadWriter::Outcome::Stopped:
      copy.kind = FetchedCopy::Stopped;
      // Unlike the other failures, a stop leaves the file on disk.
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

void SendRequest(HttpRequest& request, WorkerLink& link, uint64_t from) {
  PendingRequest pending(link, request.Handle());
  request.Send(from);
}

void CloseRequest(HttpRequest& request, WorkerLink& link) {
  // When the stop already closed the handle, Release gives it up without a second close.
  if (link.RequestClosedByStop(request.Handle()))
    request.Release();
  else
    request.Close();
}

}  // namespace transfer
