#include "transfer/progress_meter.h"

#include <climits>
#include <cstdio>

namespace transfer {

namespace {

int KilobytesForDisplay(uint64_t bytes) {
  uint64_t kb = bytes / 1024;
  return kb > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(kb);
}

}  // namespace

ProgressMeter::ProgressMeter(MeterUnit unit, uint64_t range) : unit_(unit), range_(range) {
  while ((range_ >> shift_) > static_cast<uint64_t>(INT_MAX)) ++shift_;
}

void ProgressMeter::Apply(uint64_t amount, long stepKind) {
  switch (stepKind) {
    case 0:
      StartItem();
      break;
    case 1:
      RollBackItem();
      break;
    default:
      Advance(amount);
      break;
  }
}

void ProgressMeter::StartItem() { itemDone_ = 0; }

void ProgressMeter::RollBackItem() {
  // itemDone_ never exceeds position_: it only grows with it.
  position_ -= itemDone_;
  itemDone_ = 0;
  if (unit_ == MeterUnit::Files && filesDone_ > 0) --filesDone_;
}

void ProgressMeter::Advance(uint64_t amount) {
  if (unit_ == MeterUnit::Bytes) {
    // A body longer than announced stops at the end of the bar. The item
    // counts only what the bar really moved, so a rollback returns exactly
    // to where the item started.
    uint64_t room = range_ - position_;
    uint64_t step = amount > room ? room : amount;
    position_ += step;
    itemDone_ += step;
    return;
  }
  if (position_ + 1 > range_) {
    position_ = range_;
    filesDone_ = range_;
    return;
  }
  uint64_t shown = amount > range_ ? range_ : amount;
  itemDone_ += shown > position_ ? shown - position_ : 0;
  position_ = shown;
  ++filesDone_;
}

std::string ProgressMeter::CounterText() const {
  char text[64];
  std::snprintf(text, sizeof text, "%d / %d KB", KilobytesForDisplay(position_),
                KilobytesForDisplay(range_));
  return text;
}

}  // namespace transfer
