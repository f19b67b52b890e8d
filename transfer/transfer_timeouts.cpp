#include "transfer/transfer_timeouts.h"

#include <atomic>

namespace transfer {
namespace {

// 0: no override.
std::atomic<DWORD> overrideMs{0};

constexpr DWORD kTimeoutOptions[] = {
    INTERNET_OPTION_CONNECT_TIMEOUT,
    INTERNET_OPTION_SEND_TIMEOUT,
    INTERNET_OPTION_RECEIVE_TIMEOUT,
};
// Windows applies these to the body; a WinINet that does not know them keeps
// the receive time-out for the body too, so refusing them is no failure.
constexpr DWORD kDataTimeoutOptions[] = {
    INTERNET_OPTION_DATA_SEND_TIMEOUT,
    INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
};

}  // namespace

DWORD TransferTimeoutMs() {
  const DWORD shorter = overrideMs.load();
  return shorter != 0 ? shorter : kTransferTimeoutMs;
}

bool ApplyTransferTimeouts(HINTERNET handle) {
  DWORD value = TransferTimeoutMs();
  bool all = true;
  for (DWORD option : kTimeoutOptions)
    all = ::InternetSetOptionA(handle, option, &value, sizeof value) != FALSE && all;
  for (DWORD option : kDataTimeoutOptions) ::InternetSetOptionA(handle, option, &value, sizeof value);
  return all;
}

TransferTimeoutOverride::TransferTimeoutOverride(DWORD milliseconds)
    : previous_(overrideMs.exchange(milliseconds)) {}

TransferTimeoutOverride::~TransferTimeoutOverride() { overrideMs.store(previous_); }

}  // namespace transfer
