/*
 * Encodes and decodes the 64-byte little-endian patch header and bsdiff's sign-magnitude numbers.
 * WriteHeader and ReadHeader use the same offsets field by field. ReadHeader also refuses a wrong
 * magic, nonzero flags, an out-of-bounds dictionary size, and stream lengths that do not fill the
 * file exactly.
 */
#include "delta/patch_format.h"

#include <cstring>

namespace delta {
namespace {

// Low byte first: 0x0102 in 2 bytes is 02 01.
void Put(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Get(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  // Walks from the last byte down, so the first byte ends up lowest.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

}  // namespace

std::array<uint8_t, kHeaderBytes> WriteHeader(const PatchHeader& header) {
  std::array<uint8_t, kHeaderBytes> bytes{};
  // Only the 8 letters are written, not the terminator. Bytes 36 to 39, the flags, stay zero from
  // `bytes{}`.
  std::memcpy(bytes.data(), kMagic, 8);
  Put(&bytes[8], header.baseSize, 8);
  Put(&bytes[16], header.targetSize, 8);
  Put(&bytes[24], header.baseCrc, 4);
  Put(&bytes[28], header.targetCrc, 4);
  Put(&bytes[32], header.dictionarySize, 4);
  for (size_t i = 0; i < 3; ++i) Put(&bytes[40 + 8 * i], header.streamBytes[i], 8);
  return bytes;
}

std::optional<PatchHeader> ReadHeader(const uint8_t* bytes, uint64_t patchBytes, std::string& problem) {
  if (patchBytes < kHeaderBytes || std::memcmp(bytes, kMagic, 8) != 0) {
    problem = "not a patch (no QVDELTA1 header)";
    return std::nullopt;
  }
  PatchHeader header;
  header.baseSize = Get(&bytes[8], 8);
  header.targetSize = Get(&bytes[16], 8);
  header.baseCrc = static_cast<uint32_t>(Get(&bytes[24], 4));
  header.targetCrc = static_cast<uint32_t>(Get(&bytes[28], 4));
  header.dictionarySize = static_cast<uint32_t>(Get(&bytes[32], 4));
  if (Get(&bytes[36], 4) != 0) {
    problem = "patch header: unknown flags";
    return std::nullopt;
  }
  if (header.dictionarySize < kSmallestDictionary || header.dictionarySize > kLargestDictionary ||
      (header.dictionarySize & (header.dictionarySize - 1)) != 0) {
    problem = "patch header: dictionary size " + std::to_string(header.dictionarySize) + " out of bounds";
    return std::nullopt;
  }
  // Each length is compared with what remains before it is subtracted, so the unsigned count
  // cannot wrap. Example: 200 bytes leave 136, and lengths 100, 30 and 6 bring that to exactly 0.
  uint64_t rest = patchBytes - kHeaderBytes;
  for (size_t i = 0; i < 3; ++i) {
    header.streamBytes[i] = Get(&bytes[40 + 8 * i], 8);
    if (header.streamBytes[i] > rest) {
      problem = "patch is shorter than its header says";
      return std::nullopt;
    }
    rest -= header.streamBytes[i];
  }
  if (rest != 0) {
    problem = "patch is longer than its header says";
    return std::nullopt;
  }
  return header;
}

int64_t ReadOfftin(const uint8_t* bytes) {
  const uint64_t raw = Get(bytes, 8);
  // Clearing the top bit leaves at most INT64_MAX, so negating it cannot overflow; a value with
  // only the sign bit set reads as 0.
  const int64_t magnitude = static_cast<int64_t>(raw & ~(uint64_t{1} << 63));
  return (raw >> 63) ? -magnitude : magnitude;
}

void WriteOfftin(int64_t value, uint8_t* bytes) {
  // Negates in unsigned arithmetic to avoid overflow: -5 is written as 5 with the top bit set.
  const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  Put(bytes, magnitude | (value < 0 ? uint64_t{1} << 63 : 0), 8);
}

}  // namespace delta
