#include "transfer/workers/prefetch.h"

#include <chrono>
#include <optional>
#include <utility>

#include "catalogue/safe_path.h"
#include "transfer/byte_range.h"
#include "transfer/fetch_file.h"
#include "transfer/internet_error.h"
#include "win32/files.h"

namespace transfer {

namespace {

constexpr std::chrono::milliseconds kStopLook{100};

// Windows limits the connections WinINet opens to one server (four, or two
// for HTTP/1.1, before Internet Explorer 8) and holds further requests until
// one ends; the file shown would then wait behind those fetched ahead.
void AllowConnectionsToOneServer(DWORD count) {
  for (DWORD option : {static_cast<DWORD>(INTERNET_OPTION_MAX_CONNS_PER_SERVER),
                       static_cast<DWORD>(INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER)}) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::InternetQueryOptionA(nullptr, option, &value, &size) && value >= count) continue;
    value = count;
    ::InternetSetOptionA(nullptr, option, &value, sizeof value);
  }
}

}  // namespace

Prefetcher::Prefetcher(HINTERNET connection, std::string downloadFolder,
                       std::vector<std::string> paths, LimitOf limitOf, WorkerLink& link,
                       int inFlight)
    : connection_(connection),
      downloadFolder_(std::move(downloadFolder)),
      limitOf_(std::move(limitOf)),
      link_(link),
      lookahead_(2 * static_cast<size_t>(inFlight > 0 ? inFlight : 1)) {
  slots_.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) slots_[i].path = std::move(paths[i]);
  const size_t threads = std::min(slots_.size(), static_cast<size_t>(inFlight > 0 ? inFlight : 0));
  // The threads' requests and the one of the file shown.
  if (threads > 0) AllowConnectionsToOneServer(static_cast<DWORD>(threads) + 1);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

Prefetcher::~Prefetcher() {
  std::vector<HINTERNET> running;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
    // Taken over under the lock: the threads give these up without closing
    // them, and as they stay open until the close below, their values
    // cannot be handed to new requests first.
    for (Slot& slot : slots_) {
      if (slot.request) {
        running.push_back(slot.request);
        slot.request = nullptr;
        slot.closedByOwner = true;
      }
    }
  }
  // Outside the lock, like the worker link's stop: a read waiting on the
  // server returns once its request is closed, where the system allows it.
  for (HINTERNET request : running) ::InternetCloseHandle(request);
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // A cut file nobody took is nobody's to continue: a stop, or the session
  // it came on replaced, leaves no partial copy behind.
  for (size_t i = taken_; i < slots_.size(); ++i)
    if (slots_[i].state == Slot::Cut) ::DeleteFileA((downloadFolder_ + slots_[i].path).c_str());
}

void Prefetcher::Work() {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] {
        return ending_ || next_ >= slots_.size() || next_ < taken_ + lookahead_;
      });
      if (ending_ || next_ >= slots_.size()) return;
      slot = &slots_[next_++];
      slot->state = Slot::Running;
    }
    const Slot::State ended = FetchOne(*slot);
    {
      std::lock_guard<std::mutex> hold(lock_);
      slot->state = ended;
    }
    changed_.notify_all();
  }
}

Prefetcher::Slot::State Prefetcher::FetchOne(Slot& slot) {
  // Never written outside the download folder; the worker fails the check.
  if (!catalogue::IsSafeRelativePath(slot.path) || link_.StopRequested()) return Slot::Failed;
  const std::string localPath = downloadFolder_ + slot.path;
  const std::string folder = win32::FolderOf(localPath);
  if (slot.path.find('\\') != std::string::npos && !win32::IsFolder(folder) &&
      win32::IsFolder(downloadFolder_))
    win32::CreateFolder(folder);
  const uint64_t limit = limitOf_(slot.path);

  Slot::State ended = Slot::Failed;
  bool closedByOwner = false;
  try {
    HttpRequest request(connection_, slot.path, 0);
    if (!Register(slot, request.Handle())) return Slot::Failed;  // the fetching ends
    bool written = true;
    std::optional<uint64_t> announced;
    try {
      win32::FileHandle file = OpenDownloadFile(localPath);
      if (file) {
        request.Send();
        if (request.StatusCode() == 200) {
          announced = request.ContentLength();
          ended = Slot::Cut;  // until the body has ended whole
          FetchResult result = request.ReadBody([&](const char* data, DWORD size) {
            written = WriteChunk(slot, file.get(), data, size, limit);
            return written;
          });
          if (written && result.Complete()) ended = Slot::Arrived;
        }
      }
    } catch (const InternetError&) {
      // A read that failed after the answer: a cut body, as above.
    }
    closedByOwner = Unregister(slot);
    if (closedByOwner) request.Release();
    if (ended == Slot::Cut) {
      // Kept only when it can be continued: something arrived, something
      // is missing, and neither a write nor the fetching's end stopped it.
      const uint64_t whole = WholeLengthOf(announced, limit);
      std::lock_guard<std::mutex> hold(lock_);
      if (written && !ending_ && WorthKeeping(slot.written, whole))
        slot.whole = whole;
      else
        ended = Slot::Failed;
    }
  } catch (const InternetError&) {
    ended = Slot::Failed;  // the request could not be opened
  }
  if (closedByOwner) ended = Slot::Failed;
  if (ended == Slot::Failed) ::DeleteFileA(localPath.c_str());
  return ended;
}

bool Prefetcher::Register(Slot& slot, HINTERNET request) {
  std::lock_guard<std::mutex> hold(lock_);
  if (ending_) return false;
  slot.request = request;
  return true;
}

bool Prefetcher::Unregister(Slot& slot) {
  std::lock_guard<std::mutex> hold(lock_);
  slot.request = nullptr;
  return slot.closedByOwner;
}

bool Prefetcher::WriteChunk(Slot& slot, HANDLE file, const char* data, DWORD size,
                            uint64_t limit) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (ending_ || size > limit - slot.written) return false;
  }
  // Through the link, so that nothing is written once a stop is confirmed.
  // A failure is not repeated or asked about here: the worker fetches the
  // file again the usual way, with its prompts.
  DWORD left = size;
  DWORD error = 0;
  if (!link_.Write(file, data, left, &error)) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    slot.written += size;
  }
  changed_.notify_all();
  return true;
}

Prefetcher::Outcome Prefetcher::Take(const std::string& relativePath,
                                     const Progress& progress, uint64_t* reported,
                                     uint64_t* whole) {
  *reported = 0;
  if (whole) *whole = 0;
  std::unique_lock<std::mutex> hold(lock_);
  size_t index = taken_;
  while (index < slots_.size() && slots_[index].path != relativePath) ++index;
  if (index >= slots_.size()) return Outcome::NotPlanned;
  taken_ = index + 1;
  changed_.notify_all();  // the window ahead moves on
  Slot& slot = slots_[index];
  for (;;) {
    // A confirmed stop closes the worker's own request, not these: it is
    // looked at every so often, so that a stalled server cannot hold it.
    const bool changed = changed_.wait_for(hold, kStopLook, [&] {
      return ending_ || slot.written > *reported || slot.state == Slot::Arrived ||
             slot.state == Slot::Cut || slot.state == Slot::Failed;
    });
    if (!changed) {
      if (link_.StopRequested()) return Outcome::NotPlanned;
      continue;
    }
    if (slot.written > *reported) {
      const uint64_t fresh = slot.written - *reported;
      *reported = slot.written;
      hold.unlock();
      progress(fresh);
      hold.lock();
      continue;
    }
    if (slot.state == Slot::Arrived) return Outcome::Arrived;
    if (slot.state == Slot::Cut) {
      if (whole) *whole = slot.whole;
      return Outcome::Cut;
    }
    return slot.state == Slot::Failed ? Outcome::Failed : Outcome::NotPlanned;
  }
}

}  // namespace transfer
