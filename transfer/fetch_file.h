#pragma once
// One server file fetched into an open local file: an HTTP/1.0 GET for
// "/" + the file's path relative to the server root, the body streamed
// through one fixed buffer, each chunk written before the next read, and
// WMU_PROGRESS posted to the progress window for every chunk written.
#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "win32/handles.h"

namespace transfer {

// The buffer of a transfer, and the most a read asks for. WinINet's cost
// here is per call, not per byte: 1023-byte reads ran at 8 MiB/s, 256 KiB
// reads close to curl's speed (bench/run download-sweep). Reads start
// smaller and grow while the line keeps up (transfer/read_size.h).
inline constexpr DWORD kReadBufferSize = 256 * 1024;

// The object path of a file: "/" + the relative path with every backslash
// turned into a forward slash ("folder\file.ex_" -> "/folder/file.ex_").
std::string ObjectPath(const std::string& relativePath);

// Takes one chunk of the body. False stops the transfer: the body is not
// read further.
using ChunkWriter = std::function<bool(const char* data, DWORD size)>;

struct FetchResult {
  // The reply's status code (200, 404, ...); 0 when the reply had none. A
  // body is saved whatever the status: callers decide what a non-200 means.
  DWORD statusCode = 0;
  // Bytes handed to the writer and written.
  uint64_t bytes = 0;
  // The length the server announced, when it sent one it could parse.
  std::optional<uint64_t> announcedLength;
  // The writer stopped the transfer before the body ended.
  bool stopped = false;
  // The error of a failed write (the default file writer), else 0.
  DWORD writeError = 0;

  // The body ended and matches the announced length, if there was one.
  bool Complete() const { return !stopped && (!announcedLength || *announcedLength == bytes); }
};

// One GET request on an HTTP connection. Open, send (again, for a retry),
// read the body; closing the object closes the request.
class HttpRequest {
 public:
  // HttpOpenRequestA: "GET", the object path, "HTTP/1.0", no referrer, no
  // accept types, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE (and
  // INTERNET_FLAG_SECURE on a connection to an "https://" server), and
  // the connection's context, which leads its status notifications to the
  // session. Throws InternetError.
  HttpRequest(HINTERNET connection, const std::string& relativePath);
  // The same with a context of its own: 0 for a request whose states the
  // dialog must not show (WinINet calls no status callback for it).
  HttpRequest(HINTERNET connection, const std::string& relativePath, DWORD_PTR context);

  // HttpSendRequestA with no body. `from` > 0 asks for the rest of the
  // file from that byte on (a Range header); 0 asks for the whole file, and
  // takes back the Range an earlier send of this request added (WinINet
  // keeps a send's headers on the request). Throws InternetError.
  void Send(uint64_t from = 0);
  // The status code of the last reply; 0 when there is none.
  DWORD StatusCode() const;
  // The announced length of the last reply, when it had a usable one.
  std::optional<uint64_t> ContentLength() const;
  // The Content-Range of the last reply, when it had one.
  std::optional<std::string> ContentRange() const;
  // Reads the body until WinINet reports its end (a read of 0 bytes),
  // handing each chunk to `write`. Throws InternetError when a read fails.
  FetchResult ReadBody(const ChunkWriter& write);

  HINTERNET Handle() const { return request_.get(); }
  void Close() { request_.reset(); }
  // Gives the handle up without closing it (another owner closed it).
  HINTERNET Release() { return request_.release(); }

 private:
  win32::InternetHandle request_;
  bool rangeSent_ = false;
};

// Writes each chunk whole to `file` (WriteFile) and then posts WMU_PROGRESS
// (bytes written, step "advance") to `progressWindow` when there is one. A
// failed write stops the transfer and leaves its code in *writeError.
ChunkWriter FileChunkWriter(HANDLE file, HWND progressWindow, DWORD* writeError);

// The whole step: open a request for the file, send it, stream the body
// into `file`, close the request. Throws InternetError when the request
// cannot be opened or sent or a read fails.
FetchResult FetchFile(HINTERNET connection, const std::string& relativePath, HANDLE file,
                      HWND progressWindow);

// Opens (creating it if needed) a local file to download into: write
// access, shared for writing, and emptied, so that a longer file left from
// an earlier attempt does not keep its tail. Invalid when it cannot be opened.
win32::FileHandle OpenDownloadFile(const std::string& path);

}  // namespace transfer
