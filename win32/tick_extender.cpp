#include "win32/tick_extender.h"

namespace win32 {

std::uint64_t TickExtender::Extend(std::uint32_t now) noexcept {
  std::uint64_t newest = newest_.load(std::memory_order_relaxed);
  if (newest == 0 && newest_.compare_exchange_strong(newest, now, std::memory_order_relaxed))
    return now;
  for (;;) {
    // Readings of two threads may arrive out of order: a step "back" of up
    // to half the 32-bit range is an older reading, a larger one a wrap.
    auto step = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(newest));
    std::uint64_t value = newest + static_cast<std::uint64_t>(static_cast<std::int64_t>(step));
    if (step <= 0) return value;
    if (newest_.compare_exchange_weak(newest, value, std::memory_order_relaxed)) return value;
  }
}

}  // namespace win32
