#include "install/tests/sparse_patch.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "catalogue/crc32.h"
#include "delta/patch_format.h"

namespace install_testing {
namespace {

constexpr uint32_t kDictionary = 1u << 16;

// Raw LZMA2 chunks that each decode to that many zero bytes, made by liblzma
// (dictionary 64 KiB): each resets the dictionary and the state, so they may
// follow one another in any order.
const struct {
  size_t zeros;
  const char* hex;
} kZeroChunks[] = {
    {4096, "e00fff00195d00006ffdffffa3b7ff473e481572396151b89228e6a3849e2946"},
    {512, "e001ff00085d00006ffdfeb35fa800"},
    {64, "e0003f00065d00006e58469800"},
};

std::string FromHex(const char* hex) {
  std::string bytes;
  for (; hex[0] && hex[1]; hex += 2) bytes += static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16));
  return bytes;
}

// Stored chunks (control 1: dictionary reset, uncompressed), at most 64 KiB each.
std::string Stored(const std::string& bytes) {
  std::string stream;
  for (size_t at = 0; at < bytes.size(); at += 65536) {
    const size_t n = std::min<size_t>(65536, bytes.size() - at);
    stream += '\x01';
    stream += static_cast<char>((n - 1) >> 8);
    stream += static_cast<char>((n - 1) & 0xFF);
    stream += bytes.substr(at, n);
  }
  return stream;
}

std::string Zeros(size_t count) {
  std::string stream;
  for (const auto& chunk : kZeroChunks) {
    const std::string bytes = FromHex(chunk.hex);
    for (; count >= chunk.zeros; count -= chunk.zeros) stream += bytes;
  }
  return stream + Stored(std::string(count, '\0'));
}

void AppendNumber(std::string& stream, int64_t value) {
  uint8_t bytes[8];
  delta::WriteOfftin(value, bytes);
  stream.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

uint32_t Crc(const std::string& bytes) {
  return ~catalogue::Crc32Update(catalogue::kCrcInitial,
                                 reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string SparsePatch(const std::string& base, const std::string& target) {
  if (base.size() != target.size()) return {};
  std::string control, extra;
  size_t added = 0;
  for (size_t at = 0; at < target.size();) {
    size_t same = at;
    while (same < target.size() && target[same] == base[same]) ++same;
    size_t changed = same;
    while (changed < target.size() && target[changed] != base[changed]) ++changed;
    // Add the run that stays, copy the run that changed, and skip it in the base.
    AppendNumber(control, static_cast<int64_t>(same - at));
    AppendNumber(control, static_cast<int64_t>(changed - same));
    AppendNumber(control, static_cast<int64_t>(changed - same));
    added += same - at;
    extra += target.substr(same, changed - same);
    at = changed;
  }
  const std::string streams[] = {Stored(control) + '\0', Zeros(added) + '\0', Stored(extra) + '\0'};
  delta::PatchHeader header;
  header.baseSize = base.size();
  header.targetSize = target.size();
  header.baseCrc = Crc(base);
  header.targetCrc = Crc(target);
  header.dictionarySize = kDictionary;
  for (size_t i = 0; i < 3; ++i) header.streamBytes[i] = streams[i].size();
  const auto head = delta::WriteHeader(header);
  std::string patch(head.begin(), head.end());
  for (const std::string& stream : streams) patch += stream;
  return patch;
}

}  // namespace install_testing
