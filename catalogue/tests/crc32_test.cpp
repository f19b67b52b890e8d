#include "catalogue/crc32.h"
#include "catalogue/crc32_clmul.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace catalogue {
namespace {

uint32_t CrcOf(const std::string& text) {
  return ~Crc32Update(kCrcInitial, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(CrcOf(""), 0u);
  EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
  EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(CrcOf(std::string(1, '\0')), 0xD202EF8Du);
}

TEST(Crc32, EveryMethodGivesTheOneByteAtATimeResult) {
  std::mt19937 random(7);
  std::vector<unsigned char> data(5000);
  for (auto& b : data) b = static_cast<unsigned char>(random());
  for (uint32_t start : {kCrcInitial, 0u, 0x12345678u}) {
    for (size_t offset = 0; offset < 17; ++offset) {
      for (size_t length = 0; offset + length <= data.size(); length += 1 + length / 6) {
        const unsigned char* p = data.data() + offset;
        uint32_t expected = Crc32UpdateBytewise(start, p, length);
        ASSERT_EQ(Crc32UpdateTables(start, p, length), expected) << offset << "+" << length;
        ASSERT_EQ(Crc32Update(start, p, length), expected) << offset << "+" << length;
        if (HaveCarrylessMultiply() && length >= 64 && length % 16 == 0) {
          ASSERT_EQ(Crc32UpdateClmul(start, p, length), expected) << offset << "+" << length;
        }
      }
    }
  }
}

TEST(Crc32, TextIsBlankPaddedLowerCaseHex) {
  struct Case {
    uint32_t crc;
    const char* text;
  } cases[] = {
      {0, "       0"}, {0xABCDEF, "  abcdef"}, {0x0BCDEF12, " bcdef12"}, {0xCBF43926, "cbf43926"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCrcText(c.crc), c.text);
}

#if defined(__i386__)
// Calls `fn` with the stack pointer `misalign` bytes off the 16-byte boundary
// at the call. The 32-bit Windows ABI promises only 4-byte alignment: a
// window procedure or thread entry reached through system code may be
// called like this, and the CRC must not depend on it.
uint32_t CallWithStackOffset(uint32_t (*fn)(uint32_t, const unsigned char*, size_t), uint32_t crc,
                             const unsigned char* bytes, size_t count, uint32_t misalign) {
  struct Call {
    uint32_t (*fn)(uint32_t, const unsigned char*, size_t);
    uint32_t crc;
    const unsigned char* bytes;
    size_t count;
    uint32_t misalign;
    uint32_t result;
  } call = {fn, crc, bytes, count, misalign, 0};
  static_assert(sizeof(void*) == 4 && sizeof(size_t) == 4);
  asm volatile(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub $32, %%esp\n\t"
      "add 16(%%edi), %%esp\n\t"
      "mov 4(%%edi), %%eax\n\t"
      "mov %%eax, 0(%%esp)\n\t"
      "mov 8(%%edi), %%eax\n\t"
      "mov %%eax, 4(%%esp)\n\t"
      "mov 12(%%edi), %%eax\n\t"
      "mov %%eax, 8(%%esp)\n\t"
      "call *0(%%edi)\n\t"
      "mov %%eax, 20(%%edi)\n\t"
      "mov %%esi, %%esp\n\t"
      :
      : "D"(&call)
      // This file is built without SSE, so no value lives in an XMM register here.
      : "eax", "ecx", "edx", "esi", "memory", "cc");
  return call.result;
}

TEST(Crc32, CarrylessMultiplyOnAStackAlignedToFourBytesOnly) {
  if (!HaveCarrylessMultiply()) GTEST_SKIP() << "no carry-less multiply on this processor";
  std::vector<unsigned char> data(4096);
  std::mt19937 random(3);
  for (auto& b : data) b = static_cast<unsigned char>(random());
  const uint32_t expected = Crc32UpdateBytewise(kCrcInitial, data.data(), data.size());
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    EXPECT_EQ(CallWithStackOffset(&Crc32UpdateClmul, kCrcInitial, data.data(), data.size(), misalign),
              expected)
        << "stack " << misalign << " bytes off";
    EXPECT_EQ(CallWithStackOffset(&Crc32Update, kCrcInitial, data.data(), data.size(), misalign),
              expected)
        << "stack " << misalign << " bytes off";
  }
}
#endif

// A file of `actual` bytes read through the chunk reader.
struct FakeFile {
  std::vector<unsigned char> bytes;
  size_t at = 0;
  size_t Read(unsigned char* into, size_t size) {
    size_t n = std::min(size, bytes.size() - at);
    if (n != 0) std::memcpy(into, bytes.data() + at, n);
    at += n;
    return n;
  }
};

// The loop as it was first written: 2048-byte blocks, a signed count of the
// bytes still expected, and the end only when that count reaches exactly 0.
uint32_t OriginalBlockLoop(const std::vector<unsigned char>& bytes, int64_t expected) {
  uint32_t crc = kCrcInitial;
  size_t at = 0;
  while (expected != 0) {
    size_t n = std::min<size_t>(2048, bytes.size() - at);
    if (n == 0) {
      crc = kCrcInitial;
      break;
    }
    crc = Crc32UpdateBytewise(crc, bytes.data() + at, n);
    at += n;
    expected -= static_cast<int64_t>(n);
  }
  return ~crc;
}

TEST(Crc32, StreamCrcGivesTheBlockLoopsResultForEveryLengthMismatch) {
  std::mt19937 random(11);
  struct Case {
    size_t actual;
    uint64_t expected;
  } cases[] = {
      {0, 0},       {5, 5},       {2048, 2048}, {5000, 5000},  // exact
      {4, 5},       {4096, 6000}, {0, 1},                      // shorter than said
      {5, 4},       {6000, 5000}, {2049, 2047},                // longer after a partial block
      {4096, 2048}, {3000, 2048}, {10, 0},                     // longer, said a block multiple
      {300000, 300000}, {300001, 300000}, {600000, 4096 * 64}, // beyond the fast buffer
  };
  for (size_t bufferSize : {size_t{7}, size_t{2048}, size_t{65536}}) {
    for (const auto& c : cases) {
      FakeFile file;
      file.bytes.resize(c.actual);
      for (auto& b : file.bytes) b = static_cast<unsigned char>(random());
      std::vector<unsigned char> buffer(bufferSize);
      uint32_t got = StreamCrc(
          c.expected, [&](unsigned char* into, size_t size) { return file.Read(into, size); },
          buffer.data(), buffer.size());
      EXPECT_EQ(got, OriginalBlockLoop(file.bytes, static_cast<int64_t>(c.expected)))
          << c.actual << " bytes, entry said " << c.expected << ", buffer " << bufferSize;
    }
  }
}

}  // namespace
}  // namespace catalogue
