#include "transfer/fetch_file.h"

#include <memory>

#include "transfer/byte_range.h"
#include "transfer/internet_error.h"
#include "transfer/progress_messages.h"
#include "transfer/read_size.h"
#include "transfer/secure_connections.h"
#include "transfer/transfer_timeouts.h"
#include "win32/code_page_text.h"
#include "win32/files.h"

namespace transfer {
namespace {

// The connection's context leads status notifications to its session; the
// request carries the same one.
DWORD_PTR ContextOf(HINTERNET connection) {
  DWORD_PTR context = 0;
  DWORD size = sizeof context;
  if (!::InternetQueryOptionA(connection, INTERNET_OPTION_CONTEXT_VALUE, &context, &size))
    return 0;
  return context;
}

bool ParseLength(const char* text, uint64_t& value) {
  value = 0;
  if (!*text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  return true;
}

}  // namespace

std::string ObjectPath(const std::string& relativePath) {
  // A "\" that is the second byte of a double-byte character is no separator.
  std::string path = "/" + relativePath;
  for (size_t at = win32::FindChar(path, win32::kBackslash); at != std::string::npos;
       at = win32::FindChar(path, win32::kBackslash, at + 1))
    path[at] = '/';
  return path;
}

HttpRequest::HttpRequest(HINTERNET connection, const std::string& relativePath)
    : HttpRequest(connection, relativePath, ContextOf(connection)) {}

HttpRequest::HttpRequest(HINTERNET connection, const std::string& relativePath,
                         DWORD_PTR context) {
  std::string object = ObjectPath(relativePath);
  // Connections are kept and reused across the files of a run: on a link
  // with long round trips a new connection per file costs a handshake each.
  // A server that closes after every answer simply gets a new one.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_KEEP_CONNECTION | SecureRequestFlags(connection);
  request_.reset(::HttpOpenRequestA(connection, "GET", object.c_str(), "HTTP/1.0", nullptr,
                                    nullptr, flags, context));
  if (!request_) throw InternetError::FromLastError("HttpOpenRequestA");
  // A server that stops answering ends in ERROR_INTERNET_TIMEOUT, not a wait
  // without end.
  ApplyTransferTimeouts(request_.get());
}

void HttpRequest::Send(uint64_t from) {
  if (rangeSent_) {
    // An empty value with REPLACE removes the header: a full fetch must not
    // carry it, and a second resume must carry only its own.
    ::HttpAddRequestHeadersA(request_.get(), "Range:", static_cast<DWORD>(-1),
                             HTTP_ADDREQ_FLAG_REPLACE);
    rangeSent_ = false;
  }
  const std::string headers = from > 0 ? RangeHeader(from) : std::string();
  if (from > 0) rangeSent_ = true;
  if (!::HttpSendRequestA(request_.get(), headers.empty() ? nullptr : headers.c_str(),
                          static_cast<DWORD>(headers.size()), nullptr, 0))
    throw InternetError::FromLastError("HttpSendRequestA");
}

DWORD HttpRequest::StatusCode() const {
  DWORD code = 0;
  DWORD size = sizeof code;
  if (!::HttpQueryInfoA(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code,
                        &size, nullptr))
    return 0;
  return code;
}

std::optional<uint64_t> HttpRequest::ContentLength() const {
  char text[32] = {};
  DWORD size = sizeof text - 1;
  if (!::HttpQueryInfoA(request_.get(), HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
    return std::nullopt;
  text[size < sizeof text ? size : sizeof text - 1] = '\0';
  uint64_t value = 0;
  if (!ParseLength(text, value)) return std::nullopt;
  return value;
}

std::optional<std::string> HttpRequest::ContentRange() const {
  char text[128] = {};
  DWORD size = sizeof text - 1;
  if (!::HttpQueryInfoA(request_.get(), HTTP_QUERY_CONTENT_RANGE, text, &size, nullptr))
    return std::nullopt;
  text[size < sizeof text ? size : sizeof text - 1] = '\0';
  return std::string(text);
}

FetchResult HttpRequest::ReadBody(const ChunkWriter& write) {
  FetchResult result;
  result.statusCode = StatusCode();
  result.announcedLength = ContentLength();
  // The one buffer of this transfer; each chunk is written before the next read.
  auto buffer = std::make_unique<char[]>(kReadBufferSize);
  ReadSize readSize(kReadBufferSize);
  for (;;) {
    const DWORD ask = readSize.Next();
    const DWORD started = ::GetTickCount();
    DWORD got = 0;
    if (!::InternetReadFile(request_.get(), buffer.get(), ask, &got))
      throw InternetError::FromLastError("InternetReadFile");
    if (got == 0) break;
    readSize.Done(got, ::GetTickCount() - started);
    if (!write(buffer.get(), got)) {
      result.stopped = true;
      break;
    }
    result.bytes += got;
  }
  return result;
}

ChunkWriter FileChunkWriter(HANDLE file, HWND progressWindow, DWORD* writeError) {
  return [file, progressWindow, writeError](const char* data, DWORD size) {
    DWORD written = 0;
    if (!::WriteFile(file, data, size, &written, nullptr) || written != size) {
      DWORD code = ::GetLastError();
      if (writeError) *writeError = code != 0 ? code : ERROR_WRITE_FAULT;
      return false;
    }
    if (progressWindow)
      ::PostMessageA(progressWindow, WMU_PROGRESS, written, kStepAdvance);
    return true;
  };
}

FetchResult FetchFile(HINTERNET connection, const std::string& relativePath, HANDLE file,
                      HWND progressWindow) {
  HttpRequest request(connection, relativePath);
  request.Send();
  DWORD writeError = 0;
  FetchResult result = request.ReadBody(FileChunkWriter(file, progressWindow, &writeError));
  result.writeError = writeError;
  request.Close();
  return result;
}

win32::FileHandle OpenDownloadFile(const std::string& path) {
  // The file may have been deleted a moment ago after a failed check, and a
  // scanner that still looks at it keeps the name from being reused.
  win32::FileHandle file =
      win32::OpenFileRetrying(path, GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_ALWAYS);
  if (file && !::SetEndOfFile(file.get())) {
    DWORD code = ::GetLastError();
    file.reset();
    ::SetLastError(code);
  }
  return file;
}

}  // namespace transfer
