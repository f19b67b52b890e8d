// The rules of a resumed download, case by case.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "transfer/byte_range.h"

namespace {

using transfer::JudgeRangeAnswer;
using transfer::ParseContentRange;
using transfer::RangeAnswer;

// The header asks for an open-ended range from the given offset to the end, ending in CRLF.
// 15099494 is 90 % of 16777216, the cut point the fault server uses.
TEST(ByteRangeTest, TheHeaderAsksForTheRest) {
  EXPECT_EQ(transfer::RangeHeader(15099494), "Range: bytes=15099494-\r\n");
  EXPECT_EQ(transfer::RangeHeader(1), "Range: bytes=1-\r\n");
}

// Only the exact form "bytes first-last/whole" passes. It allows one space and unsigned decimal
// digits, with nothing after the whole. An unknown whole ("*") is refused, as are last before
// first, last at or past whole, and a whole beyond 64 bits. The 4294967296 row checks that values
// past 32 bits survive.
TEST(ByteRangeTest, ContentRangeIsReadExactly) {
  const struct {
    const char* text;
    bool valid;
    uint64_t first, last, whole;
  } cases[] = {
      {"bytes 100-199/200", true, 100, 199, 200},
      {"bytes 0-0/1", true, 0, 0, 1},
      {"bytes 15099494-16777215/16777216", true, 15099494, 16777215, 16777216},
      {"bytes 4294967296-8589934591/8589934592", true, 4294967296ull, 8589934591ull, 8589934592ull},
      {"bytes 100-199/*", false, 0, 0, 0},
      {"bytes */200", false, 0, 0, 0},
      {"items 100-199/200", false, 0, 0, 0},
      {"bytes 100-199", false, 0, 0, 0},
      {"bytes 100-/200", false, 0, 0, 0},
      {"bytes -199/200", false, 0, 0, 0},
      {"bytes  100-199/200", false, 0, 0, 0},
      {"bytes 100 -199/200", false, 0, 0, 0},
      {"bytes +100-199/200", false, 0, 0, 0},
      {"bytes 100-199/200 ", false, 0, 0, 0},
      {"bytes 200-100/300", false, 0, 0, 0},
      {"bytes 100-200/200", false, 0, 0, 0},
      {"bytes 100-199/99999999999999999999", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<transfer::ContentRange> range = ParseContentRange(c.text);
    // ASSERT ends the test on a wrong validity, so the fields of an empty optional are never read.
    ASSERT_EQ(range.has_value(), c.valid);
    if (!range) continue;
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
    EXPECT_EQ(range->whole, c.whole);
  }
}

// Append needs a 206 whose range starts exactly at `from`, ends at whole-1 and announces the same
// whole. With from 900 and whole 1000, "900-999/1000" appends. A first byte of 901 or 899, a last
// byte of 998, or "/1100" is refused. Any 200 means FromStart, range or not. Every other status, a
// 206 without a range, or from equal to whole is Refused.
TEST(ByteRangeTest, OnlyTheExactRestContinuesTheKeptBytes) {
  const std::optional<std::string> none;
  const struct {
    const char* name;
    unsigned long status;
    std::optional<std::string> contentRange;
    uint64_t from, whole;
    RangeAnswer answer;
  } cases[] = {
      {"the rest", 206, "bytes 900-999/1000", 900, 1000, RangeAnswer::Append},
      {"the last byte", 206, "bytes 999-999/1000", 999, 1000, RangeAnswer::Append},
      {"a 200 sends it all", 200, none, 900, 1000, RangeAnswer::FromStart},
      {"a 200 with a range is still all", 200, "bytes 900-999/1000", 900, 1000,
       RangeAnswer::FromStart},
      {"a gap", 206, "bytes 901-999/1000", 900, 1000, RangeAnswer::Refused},
      {"an overlap", 206, "bytes 899-999/1000", 900, 1000, RangeAnswer::Refused},
      {"short of the end", 206, "bytes 900-998/1000", 900, 1000, RangeAnswer::Refused},
      {"another whole length", 206, "bytes 900-1099/1100", 900, 1000, RangeAnswer::Refused},
      {"an unknown whole length", 206, "bytes 900-999/*", 900, 1000, RangeAnswer::Refused},
      {"206 without a range", 206, none, 900, 1000, RangeAnswer::Refused},
      {"not satisfiable", 416, "bytes */1000", 900, 1000, RangeAnswer::Refused},
      {"not found", 404, none, 900, 1000, RangeAnswer::Refused},
      {"nothing kept short of the whole", 206, "bytes 1000-999/1000", 1000, 1000,
       RangeAnswer::Refused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JudgeRangeAnswer(c.status, c.contentRange, c.from, c.whole), c.answer) << c.name;
}

// WholeLengthOf takes the announced length while it does not exceed the listed size, gives 0 when
// it does, and gives the listed size when nothing is announced. WorthKeeping holds only for a kept
// count strictly between 0 and the whole, 1 to 999 of 1000 here.
TEST(ByteRangeTest, TheWholeLengthIsTheAnnouncedOneWithinTheListedSize) {
  EXPECT_EQ(transfer::WholeLengthOf(1000, 1000), 1000u);
  EXPECT_EQ(transfer::WholeLengthOf(900, 1000), 900u);
  EXPECT_EQ(transfer::WholeLengthOf(1001, 1000), 0u) << "more than the file may hold";
  EXPECT_EQ(transfer::WholeLengthOf(std::nullopt, 1000), 1000u);
  EXPECT_EQ(transfer::WholeLengthOf(std::nullopt, 0), 0u) << "not listed: never resumed";
  EXPECT_TRUE(transfer::WorthKeeping(1, 1000));
  EXPECT_TRUE(transfer::WorthKeeping(999, 1000));
  EXPECT_FALSE(transfer::WorthKeeping(0, 1000));
  EXPECT_FALSE(transfer::WorthKeeping(1000, 1000));
  EXPECT_FALSE(transfer::WorthKeeping(1001, 1000));
}

}  // namespace
