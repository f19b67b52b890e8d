#include "transfer/secure_connections.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace transfer {
namespace {

// The threads fetching ahead open requests while the worker does.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// A run has one connection at a time, a retry briefly two: a list will do.
std::vector<HINTERNET>& Marked() {
  static std::vector<HINTERNET> marked;
  return marked;
}

}  // namespace

SecureConnectionMark::SecureConnectionMark(HINTERNET connection) : connection_(connection) {
  std::lock_guard<std::mutex> hold(Lock());
  Marked().push_back(connection_);
}

SecureConnectionMark::~SecureConnectionMark() {
  std::lock_guard<std::mutex> hold(Lock());
  auto& marked = Marked();
  auto at = std::find(marked.begin(), marked.end(), connection_);
  if (at != marked.end()) marked.erase(at);
}

DWORD SecureRequestFlags(HINTERNET connection) {
  if (!connection) return 0;
  std::lock_guard<std::mutex> hold(Lock());
  const auto& marked = Marked();
  // A redirect is not followed: WinINet would follow one to "http://" in
  // clear (Wine does, silently), and the account with it. The 30x answer
  // then fails the step as any other answer that is not the file.
  return std::find(marked.begin(), marked.end(), connection) != marked.end()
             ? INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT
             : 0;
}

}  // namespace transfer
