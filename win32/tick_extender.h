#pragma once
// A 64-bit millisecond count built from the 32-bit tick count, which wraps
// after 49.7 days. Windows XP has only the 32-bit one (GetTickCount64 came
// with Vista).
#include <atomic>
#include <cstdint>

namespace win32 {

class TickExtender {
 public:
  constexpr TickExtender() noexcept = default;
  TickExtender(const TickExtender&) = delete;
  TickExtender& operator=(const TickExtender&) = delete;

  // The 64-bit count for a reading of the 32-bit one. Any thread may call
  // it; the result never runs backwards for readings taken later, and it is
  // exact as long as readings come at least once every 24.8 days.
  std::uint64_t Extend(std::uint32_t now) noexcept;

 private:
  // The newest count handed out; 0 until the first reading.
  std::atomic<std::uint64_t> newest_{0};
};

}  // namespace win32
