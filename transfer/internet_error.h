#pragma once
// The failure of a WinINet call, thrown by the server session and the file
// fetch and caught by the worker that made the call. It carries the WinINet
// or system error code so that callers can tell a refused connection from a
// name that does not resolve.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace transfer {

class InternetError : public std::runtime_error {
 public:
  // `operation` names the failed call ("HttpSendRequestA"). A code of 0 would
  // read as success: it is replaced by ERROR_INTERNET_INTERNAL_ERROR.
  InternetError(const std::string& operation, DWORD code);

  // The error of the last call on this thread (GetLastError).
  static InternetError FromLastError(const std::string& operation);

  DWORD Code() const noexcept { return code_; }
  const std::string& Operation() const noexcept { return operation_; }

 private:
  std::string operation_;
  DWORD code_;
};

}  // namespace transfer
