#pragma once
// The patch file's header, little-endian, 64 bytes:
//   "QVDELTA1", base size, target size (8 bytes each), base CRC-32,
//   target CRC-32, LZMA2 dictionary size, 0 (4 bytes each), then the
//   compressed lengths of the control, difference and extra streams
//   (8 bytes each).
// The three streams follow, each raw LZMA2 with the header's dictionary
// size. The control stream is bsdiff's: triples of 8-byte sign-magnitude
// numbers (bytes to add from the difference stream, bytes to copy from the
// extra stream, how far to move in the base). The CRCs let a patch refuse
// a base it was not made for and a result that is not the target.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace delta {

inline constexpr size_t kHeaderBytes = 64;
inline constexpr char kMagic[9] = "QVDELTA1";
// The decoders' memory: the maker never uses more, the reader refuses more.
// The dictionary size is a power of two between these bounds.
inline constexpr uint32_t kLargestDictionary = 8u << 20;
inline constexpr uint32_t kSmallestDictionary = 4096;

struct PatchHeader {
  uint64_t baseSize = 0;
  uint64_t targetSize = 0;
  uint32_t baseCrc = 0;
  uint32_t targetCrc = 0;
  uint32_t dictionarySize = 0;
  std::array<uint64_t, 3> streamBytes{};  // control, difference, extra
};

std::array<uint8_t, kHeaderBytes> WriteHeader(const PatchHeader& header);
// Nothing, with `problem` set, when the magic, the reserved word or the
// dictionary size is wrong, or the streams do not fill exactly the
// `patchBytes` bytes of the patch file.
std::optional<PatchHeader> ReadHeader(const uint8_t* bytes, uint64_t patchBytes, std::string& problem);

// bsdiff's numbers: magnitude in the low 63 bits, the sign in the top one.
int64_t ReadOfftin(const uint8_t* bytes);
void WriteOfftin(int64_t value, uint8_t* bytes);

}  // namespace delta
