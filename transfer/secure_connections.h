#pragma once
// Which HTTP connections lead to their server over TLS. WinINet takes
// INTERNET_FLAG_SECURE per request, not per connection, while every request
// of the program (catalogue, components, files fetched ahead, the bench)
// starts from nothing but its connection's handle. The session marks each
// connection it makes to an "https://" server for as long as it is open, and
// the request asks here for its flags.
#include <windows.h>
#include <wininet.h>

namespace transfer {

// Marks `connection` as secure until destroyed; destroy it before closing
// the handle, which WinINet may hand out again.
class SecureConnectionMark {
 public:
  explicit SecureConnectionMark(HINTERNET connection);
  ~SecureConnectionMark();
  SecureConnectionMark(const SecureConnectionMark&) = delete;
  SecureConnectionMark& operator=(const SecureConnectionMark&) = delete;

 private:
  HINTERNET connection_;
};

// INTERNET_FLAG_SECURE and INTERNET_FLAG_NO_AUTO_REDIRECT for a marked
// connection, else 0. Never any flag that ignores a certificate problem:
// those end the run in the user's choice.
DWORD SecureRequestFlags(HINTERNET connection);

}  // namespace transfer
