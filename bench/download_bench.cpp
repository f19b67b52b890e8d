// Times FetchFile on one large file, the way the download worker runs it: on
// a thread of its own, through a real session with the status texts on, while
// this thread's window takes the progress messages. Prints the best of three
// of ATTEMPTS runs (default 3) and the process's peak working-set growth
// during them.
//   download_bench fetch SERVER PATH LOCALFILE [ATTEMPTS]
//   download_bench sweep SERVER PATH LOCALFILE   raw reads of several sizes
// bench/run download compares the figure with curl's on the same server.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "transfer/fetch_file.h"
#include "transfer/progress_messages.h"
#include "transfer/server_session.h"

namespace {

// Private message the worker thread posts once its fetch has ended, whether FetchFile returned or
// threw, so that the pumping loop in TimedFetch knows when to stop.
constexpr UINT kFetchDone = WM_APP + 1;

// Tallies of what the window receives during one fetch. TimedFetch resets them before each
// attempt, and Fetch checks progressBytes against the byte count FetchFile reports.
struct Counts {
  uint64_t progressBytes = 0;
  int progressMessages = 0;
  int statusTexts = 0;
};

// Reads the Counts pointer that Fetch stores in GWLP_USERDATA. While that pointer is still null,
// every message goes to DefWindowProcA. Only WMU_PROGRESS with kStepAdvance in lParam adds wParam
// to the byte tally; other progress messages fall through to the default procedure.
LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* counts = reinterpret_cast<Counts*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (counts && message == transfer::WMU_PROGRESS && lParam == transfer::kStepAdvance) {
    counts->progressBytes += wParam;
    ++counts->progressMessages;
    return 0;
  }
  if (counts && message == transfer::WMU_STATUS_TEXT) {
    ++counts->statusTexts;
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

// Current working set, taken once in Fetch before the first attempt as the baseline for the growth
// figure.
SIZE_T WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

// Highest working set since the process started, so it also covers peaks reached inside FetchFile
// between samples.
SIZE_T PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

// Builds and connects a fresh session on every call, so each attempt and each sweep run opens its
// own connection. On failure it prints the connect error and returns null.
std::unique_ptr<transfer::ServerSession> Connect(const std::string& server) {
  auto session = std::make_unique<transfer::ServerSession>();
  session->SetServerName(server);
  session->SetUserName("nczxxptp");
  session->SetPassword("mirtol");
  if (!session->Connect()) {
    std::fprintf(stderr, "download_bench: cannot connect to %s (#%lu)\n", server.c_str(),
                 session->LastConnectError());
    return nullptr;
  }
  return session;
}

// One FetchFile on a worker thread while this thread pumps the window.
bool TimedFetch(const std::string& server, const std::string& path, const std::string& local,
                HWND window, Counts& counts, double& seconds, transfer::FetchResult& result) {
  // The connection is made before the worker starts its clock, so connecting is left out of the
  // timed span.
  auto session = Connect(server);
  if (!session) return false;
  // Status texts go to the same window and are counted as statusTexts.
  session->SetStatusWindow(window);
  counts = Counts{};
  std::string failure;
  // The lambda captures these locals by reference; they stay alive because worker.join() runs
  // before the function returns.
  std::thread worker([&] {
    // The clock starts inside the worker, so opening the local file counts toward the time, but
    // connecting does not.
    auto start = std::chrono::steady_clock::now();
    try {
      auto file = transfer::OpenDownloadFile(local);
      // Progress and status messages go to a window owned by this thread, so they are handled only
      // while the loop below pumps.
      result = transfer::FetchFile(session->GetConnection(), path, file.get(), window);
    } catch (const std::exception& error) {
      // The message is kept for the main thread. The time is still recorded and kFetchDone is
      // still posted, so the pump never waits forever.
      failure = error.what();
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::PostMessageA(window, kFetchDone, 0, 0);
  });
  MSG message;
  // A null window filter takes every message for this thread. GetMessageA returns 0 on WM_QUIT and
  // -1 on error, and both end the loop.
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == kFetchDone) break;
    ::DispatchMessageA(&message);
  }
  // After join, the remaining queued messages are dispatched so that the tallies are complete
  // before Fetch compares them.
  worker.join();
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
  session->Disconnect(false);
  if (!failure.empty()) {
    std::fprintf(stderr, "download_bench: %s\n", failure.c_str());
    return false;
  }
  return true;
}

// The window is message-only (HWND_MESSAGE): it is never shown and exists only to receive the
// fetch's messages.
int Fetch(const std::string& server, const std::string& path, const std::string& local,
          int attempts) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = CountingProcedure;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "QvDownloadBench";
  ::RegisterClassA(&windowClass);
  HWND window = ::CreateWindowExA(0, "QvDownloadBench", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
  Counts counts;
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&counts));

  const SIZE_T before = WorkingSet();
  double best = 1e300;
  transfer::FetchResult result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    double seconds = 0;
    // Any failed attempt ends the whole run with exit code 1.
    if (!TimedFetch(server, path, local, window, counts, seconds, result)) return 1;
    // An attempt counts only with status 200, a complete result, and a progress total equal to the
    // bytes fetched, so a lost or repeated progress message fails the run.
    if (result.statusCode != 200 || !result.Complete() || counts.progressBytes != result.bytes) {
      std::fprintf(stderr, "download_bench: status %lu, %llu bytes, progress %llu\n",
                   result.statusCode, static_cast<unsigned long long>(result.bytes),
                   static_cast<unsigned long long>(counts.progressBytes));
      return 1;
    }
    if (seconds < best) best = seconds;
  }
  const SIZE_T peak = PeakWorkingSet();
  // The peak can sit below the baseline, and the guard keeps the unsigned subtraction from
  // wrapping. Throughput divides bytes by the best time: 500,000,000 bytes in 2.0 s prints 250.0
  // MB/s.
  const double growth = peak > before ? static_cast<double>(peak - before) / 1e6 : 0.0;
  // The byte count and message tallies come from the last attempt, while the time is the best one.
  std::printf("FetchFile (%lu-byte reads): %llu bytes in %.3f s: %.1f MB/s; %d progress messages, "
              "%d status texts\n",
              static_cast<unsigned long>(transfer::kReadBufferSize),
              static_cast<unsigned long long>(result.bytes), best, result.bytes / 1e6 / best,
              counts.progressMessages, counts.statusTexts);
  std::printf("peak working-set growth: %.1f MB\n", growth);
  ::DestroyWindow(window);
  return 0;
}

// Plain InternetReadFile loops of several sizes on the same server, for the
// choice of kReadBufferSize.
int Sweep(const std::string& server, const std::string& path, const std::string& local) {
  // Read sizes: 1023 bytes, then 8 KiB, 64 KiB, 256 KiB, 1 MiB and 4 MiB.
  for (DWORD size : {1023u, 8u << 10, 64u << 10, 256u << 10, 1u << 20, 4u << 20}) {
    double best = 1e300;
    uint64_t total = 0;
    // Only the 1023-byte size (the one below 8192) runs a single time; the others take the best of
    // three.
    for (int attempt = 0; attempt < (size < 8192 ? 1 : 3); ++attempt) {
      auto session = Connect(server);
      if (!session) return 1;
      auto file = transfer::OpenDownloadFile(local);
      auto buffer = std::make_unique<char[]>(size);
      auto start = std::chrono::steady_clock::now();
      // Building and sending the request falls inside the timed span; connecting does not.
      transfer::HttpRequest request(session->GetConnection(), path);
      request.Send();
      total = 0;
      DWORD got = 0, written = 0;
      // The loop ends at the end of the body (got == 0) or on a failed read. In the second case
      // total holds only what had arrived by then.
      while (::InternetReadFile(request.Handle(), buffer.get(), size, &got) && got > 0) {
        ::WriteFile(file.get(), buffer.get(), got, &written, nullptr);
        total += got;
      }
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds < best) best = seconds;
    }
    std::printf("InternetReadFile %7lu-byte reads: %llu bytes in %.3f s: %.1f MB/s\n",
                static_cast<unsigned long>(size), static_cast<unsigned long long>(total), best,
                total / 1e6 / best);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: download_bench fetch|sweep SERVER PATH LOCALFILE [ATTEMPTS]\n");
    return 2;
  }
  const std::string mode = argv[1];
  // A non-numeric or negative ATTEMPTS gives a value of 0 or less, which the next line raises to
  // 1. Any mode other than "sweep" runs Fetch, and sweep ignores ATTEMPTS.
  const int attempts = argc == 6 ? std::atoi(argv[5]) : 3;
  return mode == "sweep" ? Sweep(argv[2], argv[3], argv[4])
                         : Fetch(argv[2], argv[3], argv[4], attempts > 0 ? attempts : 1);
}
