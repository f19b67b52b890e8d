/*
 * Checks how a catalogue value of the form version;file time;size;CRC is split into its four
 * fields, and how LeadingNumber reads a text's leading number into 64 bits, held at both limits
 * when it overflows.
 */
#include "catalogue/catalogue_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace catalogue {
namespace {

TEST(CatalogueEntry, Fields) {
  // The version is what comes before the first ";" and the CRC is everything after the last one.
  // With fewer than three ";", the fields fall back as the cases show: in "1.0;5" the size is read
  // from the start of the text (1), and the time and CRC are read after the one ";" (5).
  struct Case {
    const char* value;
    const char* version;
    uint64_t fileTime;
    int64_t size;
    const char* crc;
  } cases[] = {
      {"1.0.0.1;125911584000000000;2048;1a2b3c4d", "1.0.0.1", 125911584000000000ull, 2048, "1a2b3c4d"},
      {"NA;NA;NA;       0", "NA", 0, 0, "       0"},
      {"1.0.0.1;1;10;  abcdef", "1.0.0.1", 1, 10, "  abcdef"},   // blanks belong to the CRC
      {"1.0.0.1;  +42;  7;x", "1.0.0.1", 42, 7, "x"},             // leading blanks and sign
      {"1;2;3;4;5", "1", 2, 3, "5"},                              // CRC after the last ";"
      {"1.0;5", "1.0", 5, 1, "5"},                                // one ";": size from the start
      {"512", "", 0, 512, "512"},                                 // no ";"
      {"", "", 0, 0, ""},
      {"v;-1;-5;c", "v", 0xFFFFFFFFFFFFFFFFull, -5, "c"},        // a FILETIME keeps the bits
      {"v;99999999999999999999;1;c", "v", 9223372036854775807ull, 1, "c"},  // held at the end
  };
  for (const auto& c : cases) {
    CatalogueEntry entry(c.value);
    EXPECT_EQ(entry.Version(), c.version) << c.value;
    EXPECT_EQ(entry.FileTime(), c.fileTime) << c.value;
    EXPECT_EQ(entry.Size(), c.size) << c.value;
    EXPECT_EQ(entry.Crc(), c.crc) << c.value;
  }
}

TEST(CatalogueEntry, FileTimeHalves) {
  // 4294967297 is 2^32 + 1, so both the low and the high 32-bit halves of the file time are 1.
  CatalogueEntry entry("1;4294967297;0;0");
  EXPECT_EQ(entry.FileTimeLow(), 1u);
  EXPECT_EQ(entry.FileTimeHigh(), 1u);
}

TEST(LeadingNumber, Conversions) {
  // Leading blanks and tabs are skipped and one sign is read. A blank after the sign gives 0, and
  // a text out of range is held at the int64 limit, so 9223372036854775808 gives kMax.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* text;
    int64_t number;
  } cases[] = {
      {"0", 0}, {"12abc", 12}, {"  \t7", 7}, {"-3", -3}, {"+3", 3}, {"- 3", 0}, {"NA", 0},
      {"", 0}, {"9223372036854775807", kMax}, {"9223372036854775808", kMax},
      {"-9223372036854775808", kMin}, {"-99999999999999999999", kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace catalogue
