#pragma once
// The arithmetic behind the progress dialog's bar and its "%d / %d KB"
// counter, free of any window. In the byte modes the amounts are bytes and
// an item is one file being fetched; in the copy mode the amount is the
// number of the file being copied.
//
// Totals beyond what a 32-bit progress bar holds (2 GB) are scaled down by a
// power of two for the bar, and the counter is computed in 64 bits, so
// neither wraps.
#include <cstdint>
#include <string>

namespace transfer {

enum class MeterUnit { Bytes, Files };

class ProgressMeter {
 public:
  ProgressMeter(MeterUnit unit, uint64_t range);

  // One WMU_PROGRESS: step kind 0 starts an item, 1 rolls the current item
  // back, anything else advances by `amount`.
  void Apply(uint64_t amount, long stepKind);

  void StartItem();
  void RollBackItem();
  void Advance(uint64_t amount);

  // What the bar shows: 0 .. BarRange(), both within a signed 32-bit value.
  int BarRange() const { return static_cast<int>(range_ >> shift_); }
  int BarPosition() const { return static_cast<int>(position_ >> shift_); }

  // Byte modes only: "<done KB> / <range KB> KB", each held at the largest
  // int rather than wrapped.
  std::string CounterText() const;
  bool ShowsCounter() const { return unit_ == MeterUnit::Bytes; }

  uint64_t Range() const { return range_; }
  // Bytes done (byte modes) or the number of the file shown (copy mode).
  uint64_t Position() const { return position_; }
  // What the current item has added so far.
  uint64_t ItemDone() const { return itemDone_; }
  // Copy mode: files counted.
  uint64_t FilesDone() const { return filesDone_; }

 private:
  MeterUnit unit_;
  uint64_t range_;
  int shift_ = 0;
  uint64_t position_ = 0;
  uint64_t itemDone_ = 0;
  uint64_t filesDone_ = 0;
};

}  // namespace transfer
