/*
 * Computes CRC-32 through tables built at compile time. Crc32Update hands runs of 64 bytes or
 * more, cut to a multiple of 16, to the carry-less path when the processor has it, and gives the
 * rest to the sixteen-table loop, which finishes its leftovers byte by byte. The register goes in
 * and comes out uncomplemented, so calls chain over pieces. StreamCrc drives a reader through this
 * with the caller's buffer, checks the file against its listed length, and complements only at the
 * end.
 */
#include "catalogue/crc32.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "catalogue/crc32_clmul.h"

namespace catalogue {

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr CrcTables MakeTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // 0u - (c & 1u) is all ones when the low bit is set, so the polynomial is XORed in without a
    // branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    t[0][i] = c;
  }
  // t[n][i]: the register after byte i followed by n zero bytes.
  for (size_t n = 1; n < t.size(); ++n)
    for (size_t i = 0; i < 256; ++i) t[n][i] = (t[n - 1][i] >> 8) ^ t[0][t[n - 1][i] & 0xFFu];
  return t;
}

constexpr CrcTables kTables = MakeTables();

// The block size of the original reading loop; see StreamCrc.
constexpr uint64_t kOriginalBlock = 2048;

inline uint32_t LoadLittleEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t Crc32UpdateBytewise(uint32_t crc, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kTables[0][(crc ^ bytes[i]) & 0xFFu];
  return crc;
}

uint32_t Crc32Update(uint32_t crc, const unsigned char* p, size_t count) {
  if (count >= 64 && HaveCarrylessMultiply()) {
    // Rounds down to a multiple of 16, as Crc32UpdateClmul requires: 100 bytes gives 96 folded and
    // 4 left for the tables.
    size_t folded = count & ~static_cast<size_t>(15);
    crc = Crc32UpdateClmul(crc, p, folded);
    p += folded;
    count -= folded;
  }
  return Crc32UpdateTables(crc, p, count);
}

uint32_t Crc32UpdateTables(uint32_t crc, const unsigned char* p, size_t count) {
  const auto& t = kTables;
  while (count >= 16) {
    // The register is XORed into the first four bytes. Byte j of the sixteen goes through table
    // 15-j, which accounts for the 15-j bytes after it.
    uint32_t a = LoadLittleEndian(p) ^ crc;
    uint32_t b = LoadLittleEndian(p + 4);
    uint32_t c = LoadLittleEndian(p + 8);
    uint32_t d = LoadLittleEndian(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    count -= 16;
  }
  return Crc32UpdateBytewise(crc, p, count);
}

std::string FormatCrcText(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%8x", static_cast<unsigned>(crc));
  return text;
}

uint32_t StreamCrc(uint64_t expectedLength, const ChunkReader& read, unsigned char* buffer,
                   size_t bufferSize) {
  uint32_t crc = kCrcInitial;
  uint64_t remaining = expectedLength;
  while (remaining != 0) {
    // want is never more than bufferSize or what is left, so the reader never writes past the
    // buffer.
    size_t want = remaining < bufferSize ? static_cast<size_t>(remaining) : bufferSize;
    size_t got = read(buffer, want);
    // A zero read before the listed length means the file was short. A reader that claims more
    // than asked is also treated as failed.
    if (got == 0 || got > want) return 0;  // shorter than its entry said
    crc = Crc32Update(crc, buffer, got);
    remaining -= got;
  }
  // The original's last block asked for 2048 bytes: after a partial block,
  // any further byte overran its count, which then never came back to 0.
  if (expectedLength % kOriginalBlock != 0 && read(buffer, 1) != 0) return 0;
  return ~crc;
}

}  // namespace catalogue
