#include "win32/posted_payload.h"

#include <mutex>
#include <vector>

namespace win32 {
namespace {

struct Pending {
  HWND window;
  std::unique_ptr<payload_detail::Holder> holder;
};

std::mutex tableLock;
std::vector<Pending> table;

// Removes the entry from the table and returns its owner (null when absent).
std::unique_ptr<payload_detail::Holder> Remove(HWND window, const void* address) {
  std::lock_guard<std::mutex> hold(tableLock);
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->window == window && it->holder->address == address) {
      std::unique_ptr<payload_detail::Holder> owner = std::move(it->holder);
      table.erase(it);
      return owner;
    }
  }
  return nullptr;
}

}  // namespace

namespace payload_detail {

bool PostHeld(HWND window, UINT message, WPARAM wParam, std::unique_ptr<Holder> holder) {
  const void* address = holder->address;
  {
    // In the table before the message is queued: the handler may run at once.
    std::lock_guard<std::mutex> hold(tableLock);
    table.push_back(Pending{window, std::move(holder)});
  }
  if (::PostMessageA(window, message, wParam, reinterpret_cast<LPARAM>(address))) return true;
  // Not queued: free it here, unless DiscardPayloads already did.
  Remove(window, address);
  return false;
}

std::unique_ptr<Holder> TakeHeld(HWND window, LPARAM lParam) {
  if (!lParam) return nullptr;
  return Remove(window, reinterpret_cast<const void*>(lParam));
}

}  // namespace payload_detail

void DiscardPayloads(HWND window) noexcept {
  std::vector<std::unique_ptr<payload_detail::Holder>> orphans;
  try {
    std::lock_guard<std::mutex> hold(tableLock);
    for (auto it = table.begin(); it != table.end();) {
      if (it->window == window) {
        orphans.push_back(std::move(it->holder));
        it = table.erase(it);
      } else {
        ++it;
      }
    }
  } catch (...) {
    // Out of memory for the list: what is left stays in the table.
  }
  // Freed outside the lock: a payload's destructor may post in its turn.
}

size_t PendingPayloads(HWND window) {
  std::lock_guard<std::mutex> hold(tableLock);
  size_t count = 0;
  for (const auto& entry : table)
    if (entry.window == window) ++count;
  return count;
}

}  // namespace win32
