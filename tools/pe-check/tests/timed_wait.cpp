// A timed wait on a second thread: with GCC's posix thread model this pulls
// in the thread library's wait loop, which imports GetTickCount64. Built
// once as it comes and once as a shipped program; exits 0 when the wait
// timed out after at least its time and the thread was joined.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

int main() {
  std::mutex mutex;
  std::condition_variable never;
  bool timedOut = false;
  auto start = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(mutex);
    timedOut = !never.wait_for(lock, std::chrono::milliseconds(50), [] { return false; });
  });
  waiter.join();
  auto waited = std::chrono::steady_clock::now() - start;
  return timedOut && waited >= std::chrono::milliseconds(50) ? 0 : 1;
}
