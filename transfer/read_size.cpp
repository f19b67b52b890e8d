/*
 * Halves the next read size after a slow read, and doubles it up to the buffer's size after a
 * full, quick read.
 */
#include "transfer/read_size.h"

namespace transfer {

void ReadSize::Done(uint32_t got, uint32_t elapsedMs) {
  if (elapsedMs > kSlowMs) {
    uint32_t half = next_ / 2;
    next_ = half < kSmallest ? (largest_ < kSmallest ? largest_ : kSmallest) : half;
  } else if (got == next_ && elapsedMs < kQuickMs) {
    next_ = next_ > largest_ / 2 ? largest_ : next_ * 2;
  }
}

}  // namespace transfer
