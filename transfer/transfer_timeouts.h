#pragma once
// How long a transfer waits on a server that has stopped answering. WinINet's
// own defaults let a server that accepts the connection and then sends
// nothing (or stops after its headers) hold a run for ever; with these the
// waiting call fails with ERROR_INTERNET_TIMEOUT and the worker treats it
// like any failed transfer: the user chooses what happens next.
#include <windows.h>
#include <wininet.h>

namespace transfer {

// Connect, send and receive, each. A slow line that still delivers a byte
// now and then never comes near it; a dial-up connect does.
inline constexpr DWORD kTransferTimeoutMs = 60 * 1000;

// The time-out in force: kTransferTimeoutMs, unless a test made it shorter.
DWORD TransferTimeoutMs();

// Sets the connect, send and receive time-outs (and their data-channel
// counterparts, where WinINet knows them) on a session, connection or request
// handle. Handles made from a session take its values when they are made;
// connections and requests get them set again so that no handle depends on
// that inheritance. False when WinINet refused connect, send or receive.
bool ApplyTransferTimeouts(HINTERNET handle);

// For tests: a shorter time-out for as long as the object lives, for every
// handle made meanwhile. Not for nesting across threads.
class TransferTimeoutOverride {
 public:
  explicit TransferTimeoutOverride(DWORD milliseconds);
  ~TransferTimeoutOverride();
  TransferTimeoutOverride(const TransferTimeoutOverride&) = delete;
  TransferTimeoutOverride& operator=(const TransferTimeoutOverride&) = delete;

 private:
  DWORD previous_;
};

}  // namespace transfer
