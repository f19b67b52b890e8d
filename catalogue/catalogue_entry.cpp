/*
 * Parses catalogue values. LeadingNumber reads a signed decimal prefix and clamps it to the 64-bit
 * range. The CatalogueEntry constructor cuts a value at its semicolons and passes the numeric
 * fields through LeadingNumber.
 */
#include "catalogue/catalogue_entry.h"

#include <limits>

namespace catalogue {

int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number: its range holds the most negative value too.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Digits are subtracted, so the value stays at or below zero. The check refuses any step that
  // would go past the minimum; after that, digits are only skipped. Example: "9223372036854775808"
  // reaches the minimum and, having no minus sign, is returned as the maximum.
  int64_t value = 0;
  bool clamped = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) {
      clamped = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (clamped) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

CatalogueEntry::CatalogueEntry(std::string_view value) {
  const size_t first = value.find(';');
  const size_t last = value.rfind(';');
  if (first == std::string_view::npos) {
    size_ = LeadingNumber(value);
    crc_ = std::string(value);
    return;
  }
  // Example: "1.2;132;4096; 1a2b3c4d" gives version "1.2", file time 132, size 4096 and CRC "
  // 1a2b3c4d" with its blank.
  version_ = std::string(value.substr(0, first));
  fileTime_ = static_cast<uint64_t>(LeadingNumber(value.substr(first + 1)));
  const size_t second = value.find(';', first + 1);
  size_ = LeadingNumber(second == std::string_view::npos ? value : value.substr(second + 1));
  crc_ = std::string(value.substr(last + 1));
}

}  // namespace catalogue
