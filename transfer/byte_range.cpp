/*
 * Checks the answers to a resumed download with plain string and number rules. ParseContentRange
 * reads a Content-Range value through two cursor readers that advance a shared index.
 * JudgeRangeAnswer uses that parse to decide whether a 206 continues the kept bytes exactly.
 * WholeLengthOf picks the length that this check compares against.
 */
#include "transfer/byte_range.h"

#include <cstddef>

namespace transfer {

namespace {

// Digits only, at least one, no overflow; `at` moves past them.
bool ReadNumber(const std::string& text, size_t& at, uint64_t& value) {
  const size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
    // The check runs before multiplying and keeps value * 10 + digit within UINT64_MAX:
    // 1844674407370955161 takes a final 5 (giving UINT64_MAX) but not a 6.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
    ++at;
  }
  return at > start;
}

bool ReadChar(const std::string& text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::string RangeHeader(uint64_t from) {
  return "Range: bytes=" + std::to_string(from) + "-\r\n";
}

std::optional<ContentRange> ParseContentRange(const std::string& text) {
  static const std::string kUnit = "bytes ";
  if (text.compare(0, kUnit.size(), kUnit) != 0) return std::nullopt;
  size_t at = kUnit.size();
  ContentRange range;
  if (!ReadNumber(text, at, range.first) || !ReadChar(text, at, '-') ||
      !ReadNumber(text, at, range.last) || !ReadChar(text, at, '/') ||
      !ReadNumber(text, at, range.whole) || at != text.size())
    return std::nullopt;
  // Example: "bytes 100-499/500" passes; "bytes 100-500/500" fails.
  if (range.last < range.first || range.last >= range.whole) return std::nullopt;
  return range;
}

RangeAnswer JudgeRangeAnswer(unsigned long status, const std::optional<std::string>& contentRange,
                             uint64_t from, uint64_t whole) {
  if (status == 200) return RangeAnswer::FromStart;
  // A from of at least whole is refused first, which also keeps whole - 1 below from wrapping when
  // whole is 0.
  if (status != 206 || !contentRange || from >= whole) return RangeAnswer::Refused;
  const std::optional<ContentRange> range = ParseContentRange(*contentRange);
  if (range && range->first == from && range->last == whole - 1 && range->whole == whole)
    return RangeAnswer::Append;
  return RangeAnswer::Refused;
}

uint64_t WholeLengthOf(std::optional<uint64_t> announced, uint64_t listed) {
  if (!announced) return listed;
  return *announced <= listed ? *announced : 0;
}

}  // namespace transfer
