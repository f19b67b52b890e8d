/*
 * Builds the exception for a failed WinINet call; its message reads "<operation> failed #<code>",
 * with a zero code first turned into ERROR_INTERNET_INTERNAL_ERROR.
 */
#include "transfer/internet_error.h"

#include <wininet.h>

namespace transfer {
namespace {

// The message and Code() both pass through this, so they always show the same number.
DWORD NonZero(DWORD code) { return code != 0 ? code : ERROR_INTERNET_INTERNAL_ERROR; }

}  // namespace

InternetError::InternetError(const std::string& operation, DWORD code)
    : std::runtime_error(operation + " failed #" + std::to_string(NonZero(code))),
      operation_(operation), code_(NonZero(code)) {}

InternetError InternetError::FromLastError(const std::string& operation) {
  return InternetError(operation, ::GetLastError());
}

}  // namespace transfer
