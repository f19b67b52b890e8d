// The read size: small on a slow line, up to the buffer on a fast one.
#include <gtest/gtest.h>

#include "transfer/read_size.h"

namespace {

using transfer::ReadSize;

// The Next call outside the loop has no Done after it, so the first value in the loop is 1024
// again. Each full read reported at 0 ms doubles the size until it reaches the 262144 buffer,
// where it stays.
TEST(ReadSize, StartsSmallAndGrowsToTheBufferWhileReadsAreFullAndQuick) {
  ReadSize size(256 * 1024);
  EXPECT_EQ(size.Next(), 1024u);
  uint32_t seen[10];
  for (auto& s : seen) {
    s = size.Next();
    size.Done(s, 0);
  }
  const uint32_t expected[10] = {1024,       2048,       4096,       8192,       16384,
                                 32768,      65536,      131072,     262144,     262144};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[i], expected[i]) << i;
}

// Per the rows, doubling needs the whole request read in under 20 ms. A short read keeps the size,
// and only a read over 250 ms counts as slow. The start is the smaller of 1024 and the buffer.
TEST(ReadSize, StepsOfOneRead) {
  const struct {
    uint32_t largest, start, got, elapsedMs, expected;
    const char* why;
  } cases[] = {
      {262144, 1024, 1024, 0, 2048, "full and quick: double"},
      {262144, 1024, 1024, 19, 2048, "just quick enough"},
      {262144, 1024, 1024, 20, 1024, "not quick: keep"},
      {262144, 1024, 1000, 0, 1024, "the body ended: keep"},
      {262144, 1024, 1024, 251, 1024, "slow, already smallest: keep"},
      {262144, 1024, 1024, 250, 1024, "not slow yet"},
      {300000, 1024, 1024, 0, 2048, "a buffer that is not a power of two"},
      {1000, 1000, 1000, 0, 1000, "a buffer smaller than the smallest read"},
  };
  for (const auto& c : cases) {
    ReadSize size(c.largest);
    ASSERT_EQ(size.Next(), c.start) << c.why;
    size.Done(c.got, c.elapsedMs);
    EXPECT_EQ(size.Next(), c.expected) << c.why;
  }
}

// Doubling from 262144 would give 524288, so the size caps at 300000. A 1000 ms read halves it to
// 150000, and repeated slow reads never go below kSmallest.
TEST(ReadSize, HalvesAfterASlowReadAndNeverPassesTheBuffer) {
  ReadSize size(300000);
  for (int i = 0; i < 20; ++i) size.Done(size.Next(), 0);
  EXPECT_EQ(size.Next(), 300000u);
  size.Done(300000, 1000);
  EXPECT_EQ(size.Next(), 150000u);
  for (int i = 0; i < 20; ++i) size.Done(size.Next(), 1000);
  EXPECT_EQ(size.Next(), ReadSize::kSmallest);
}

// Even a zero buffer yields a 1-byte read rather than 0.
TEST(ReadSize, ZeroBufferStillReads) {
  ReadSize size(0);
  EXPECT_EQ(size.Next(), 1u);
}

}  // namespace
