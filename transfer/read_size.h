#pragma once
// How many bytes the next read of a body asks for. A WinINet read returns
// only when it has all it asked for or the body has ended, and each read
// costs the same whatever its size: small reads keep a slow line's progress
// moving, large ones keep a fast line fast. The size starts small, doubles
// while reads come back full and quickly, and halves when a read waits long.
#include <cstdint>

namespace transfer {

class ReadSize {
 public:
  static constexpr uint32_t kSmallest = 1024;
  // A read answered sooner than this was not waiting for the line.
  static constexpr uint32_t kQuickMs = 20;
  // A read that took longer than this held the progress back.
  static constexpr uint32_t kSlowMs = 250;

  // `largest`: the size of the transfer's buffer.
  explicit ReadSize(uint32_t largest)
      : largest_(largest > 0 ? largest : 1), next_(largest_ < kSmallest ? largest_ : kSmallest) {}

  uint32_t Next() const { return next_; }
  // A read that asked for Next() bytes got `got` bytes in `elapsedMs`.
  void Done(uint32_t got, uint32_t elapsedMs);

 private:
  uint32_t largest_;
  uint32_t next_;
};

}  // namespace transfer
