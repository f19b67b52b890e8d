#pragma once
// One body fetched into one local file for a download worker: the file is
// opened (emptied, unless the request asks for the rest of what it holds),
// registered with the dialog before the first write, written chunk by chunk
// through DownloadWriter, and closed again; a file that must not stay (the
// user cancelled, the writes kept failing, a Range answer that does not fit)
// is deleted.
#include <string>

#include "transfer/fetch_file.h"
#include "transfer/worker_link.h"
#include "transfer/workers/download_writer.h"

namespace transfer {

struct FetchedCopy {
  enum Kind {
    Fetched,        // the body ended (check `fetch` for status and length)
    NotOpened,      // the local file could not be opened: nothing was read
    Stopped,        // the dialog was cancelled: nothing more may happen
    UserCancelled,  // cancelled at the disk-full prompt; the file is deleted
    WriteFailed,    // the writes kept failing; the file is deleted
    TooLong,        // the body went past the size limit; the file is deleted
    RangeRefused,   // the answer to a Range request was neither a 206 for
                    // exactly the rest nor a 200: nothing was read, and the
                    // file is deleted
  };
  Kind kind = NotOpened;
  FetchResult fetch;
  // Where the body began in the file: the kept bytes it continues, 0 when it
  // was written from the start.
  uint64_t from = 0;
};

// The bytes an earlier attempt left of the file, to be continued.
struct KeptPart {
  uint64_t bytes = 0;  // on disk; 0: nothing kept, a full fetch
  uint64_t whole = 0;  // the file's whole length
};

// Sends the request first when `send` is set. An InternetError of the send
// or of a read propagates after the file is closed (not deleted), with
// *soFar (when given) holding the answer's status, the bytes written until
// then and where they began (status 0: no answer came, the file is as it was);
// one that only came from the stop closing the request reads as Stopped.
// The file never holds more than `limit` bytes. With `kept` bytes the
// request asks for the rest (it must be sent here) and the answer decides:
// a 206 for exactly the rest is appended, a 200 is written from byte 0.
FetchedCopy FetchIntoFile(HttpRequest& request, bool send, const std::string& path,
                          WorkerLink& link, uint64_t limit = DownloadWriter::kNoLimit,
                          const KeptPart& kept = {}, FetchedCopy* soFar = nullptr);

// Sends the request while it is registered with the dialog, so that a stop
// closes it and, where the system lets a close end a send that waits on the
// server, the send returns at once. `from` > 0 asks for the rest of the file
// from that byte on. Throws InternetError as Send does.
void SendRequest(HttpRequest& request, WorkerLink& link, uint64_t from = 0);

// Gives up the request without closing it when the stop already did.
void CloseRequest(HttpRequest& request, WorkerLink& link);

// A worker's request, closed (once) when it goes out of scope.
class WorkerRequest {
 public:
  // Throws InternetError when the request cannot be opened.
  WorkerRequest(HINTERNET connection, const std::string& relativePath, WorkerLink& link)
      : request(connection, relativePath), link_(link) {}
  ~WorkerRequest() { CloseRequest(request, link_); }
  WorkerRequest(const WorkerRequest&) = delete;
  WorkerRequest& operator=(const WorkerRequest&) = delete;

  HttpRequest request;

 private:
  WorkerLink& link_;
};

}  // namespace transfer
