/*
 * Implements the SZDD compressor, the mapping to compressed names and a checking expander.
 * Compress writes the 14-byte header and then walks the input greedily. At each position it finds
 * earlier positions with the same three bytes through a hash head table and a 4096-slot chain, and
 * takes the longest match within reach, or else a literal. ItemWriter groups these items under
 * flag bytes and hands finished bytes to the sink in large pieces. Expand replays the expander's
 * ring to check that output.
 */
#include "szdd.h"

#include <algorithm>
#include <cstring>

namespace szdd {
namespace {

constexpr size_t kRing = 4096;
constexpr size_t kRingMask = kRing - 1;
constexpr size_t kStart = kRing - 16;  // where the expander writes its first byte
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
// Farther back than this the expander's ring no longer holds the bytes
// unchanged for a whole match.
constexpr size_t kMaxDistance = kRing - kMaxMatch;
constexpr int kHashBits = 15;
constexpr size_t kHashSize = size_t{1} << kHashBits;
// Chain steps per position: the balance between ratio and speed.
constexpr int kMaxChain = 24;

const uint8_t kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};

inline uint32_t Hash3(const uint8_t* p) {
  uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  // Packs the three bytes into 24 bits, multiplies, and keeps the top kHashBits bits, giving an
  // index below kHashSize. Different triples can share an index, so callers compare the bytes
  // themselves.
  return (v * 2654435761u) >> (32 - kHashBits);
}

// Emits flag bytes and their up to eight items into a buffer that is handed
// on in pieces: all of it but the group still open, whose flag byte may
// change.
class ItemWriter {
 public:
  // Room for the flush threshold plus a little, so the buffer seldom grows.
  explicit ItemWriter(const Sink& sink) : sink_(sink) { out_.reserve(kFlushAt + 32); }
  void Bytes(const uint8_t* bytes, size_t count) { out_.insert(out_.end(), bytes, bytes + count); }
  void Literal(uint8_t byte) {
    Begin();
    // Bit count_ of the group's flag byte, lowest first, marks a literal; Begin leaves the match
    // bits 0.
    out_[flagAt_] |= static_cast<uint8_t>(1u << count_);
    out_.push_back(byte);
    ++count_;
  }
  void Match(size_t ringPosition, size_t length) {
    Begin();
    out_.push_back(static_cast<uint8_t>(ringPosition & 0xFF));
    // Position 0x9AB with length 5 gives the bytes 0xAB and 0x92: the low eight bits first, then
    // bits 8 to 11 in the high nibble beside length minus 3, which fits four bits because
    // kMaxMatch is 18.
    out_.push_back(static_cast<uint8_t>(((ringPosition >> 4) & 0xF0) | (length - kMinMatch)));
    ++count_;
  }
  // False once the sink has refused; the caller stops.
  bool Flush(bool last) {
    // Only bytes before the open group's flag byte are final. Before the first item, everything
    // held (the header) may go.
    const size_t done = last || !started_ ? out_.size() : flagAt_;
    // Bytes wait until kFlushAt of them are final, so the sink gets few, large pieces. The last
    // flush hands on whatever is left.
    if (!last && done < kFlushAt) return true;
    if (done > 0 && !sink_(out_.data(), done)) return false;
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(done));
    // The open group now starts the buffer, so its flag index drops by what was handed on; on the
    // last flush this clamps to 0.
    flagAt_ -= std::min(flagAt_, done);
    return true;
  }

 private:
  static constexpr size_t kFlushAt = 64 * 1024;
  void Begin() {
    // A new flag byte starts every eight items, and for the very first item.
    if (count_ == 8 || !started_) {
      flagAt_ = out_.size();
      out_.push_back(0);
      count_ = 0;
      started_ = true;
    }
  }
  const Sink& sink_;
  std::vector<uint8_t> out_;
  size_t flagAt_ = 0;
  int count_ = 0;
  bool started_ = false;
};

}  // namespace

bool Compress(const uint8_t* data, size_t size, char missingCharacter, const Sink& sink) {
  ItemWriter items(sink);
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, 8);
  header[8] = 'A';
  header[9] = static_cast<uint8_t>(missingCharacter);
  const uint32_t length = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) header[10 + i] = static_cast<uint8_t>(length >> (8 * i));
  items.Bytes(header, sizeof header);

  // head holds the newest position for each hash. previous, indexed by position modulo the ring,
  // holds the next older position with the same hash. -1 ends a chain.
  std::vector<int32_t> head(kHashSize, -1);
  std::vector<int32_t> previous(kRing, -1);

  auto insert = [&](size_t at) {
    // The last two input bytes start no three-byte key and so never enter the chains.
    if (at + kMinMatch > size) return;
    uint32_t h = Hash3(data + at);
    previous[at & kRingMask] = head[h];
    head[h] = static_cast<int32_t>(at);
  };

  size_t at = 0;
  while (at < size) {
    size_t bestLength = 0, bestFrom = 0;
    // With fewer than three bytes left, no match is tried and the tail goes out as literals.
    const size_t limit = std::min(kMaxMatch, size - at);
    if (limit >= kMinMatch) {
      int32_t candidate = head[Hash3(data + at)];
      for (int steps = 0; candidate >= 0 && steps < kMaxChain; ++steps) {
        size_t from = static_cast<size_t>(candidate);
        // Chains run from newest to oldest, so once one candidate is too far, all later ones are
        // too. The repeat 4200 bytes back in distant.bin ends here as literals.
        if (at - from > kMaxDistance) break;
        // A quick test first: the byte at bestLength must agree for the candidate to beat the best
        // so far, and the first byte rules out most hash collisions.
        if (data[from + bestLength] == data[at + bestLength] && data[from] == data[at]) {
          size_t n = 0;
          while (n < limit && data[from + n] == data[at + n]) ++n;
          if (n > bestLength) {
            bestLength = n;
            bestFrom = from;
            if (n == limit) break;
          }
        }
        int32_t next = previous[from & kRingMask];
        // The slot may already hold a newer position of the same ring index.
        if (next >= candidate) break;
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      // The expander writes input byte k at ring position kStart + k, so a match from byte 20
      // names position (4080 + 20) & 4095 = 4. A match may overlap the current position because
      // the expander copies byte by byte.
      items.Match((kStart + bestFrom) & kRingMask, bestLength);
      // Each covered position enters the chains, so later matches can start inside this one.
      for (size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      items.Literal(data[at]);
      insert(at);
      ++at;
    }
    if (!items.Flush(false)) return false;
  }
  return items.Flush(true);
}

std::vector<uint8_t> Compress(const uint8_t* data, size_t size, char missingCharacter) {
  std::vector<uint8_t> out;
  // The worst case is all literals: one flag byte per eight literals, plus the header.
  out.reserve(kHeaderSize + size + size / 8 + 16);
  Compress(data, size, missingCharacter, [&out](const uint8_t* bytes, size_t count) {
    out.insert(out.end(), bytes, bytes + count);
    return true;
  });
  return out;
}

std::string CompressedName(const std::string& name, char* missing) {
  size_t base = name.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  // The search starts at base, so dots in directory parts are ignored. The first dot of the name
  // starts the extension, so "a.b.c" becomes "a.b._" with 'c' missing.
  size_t dot = name.find('.', base);
  // A trailing dot leaves nothing to replace: "notes." becomes "notes._" with missing 0.
  if (dot == std::string::npos || dot + 1 == name.size()) {
    if (missing) *missing = 0;
    return (dot == std::string::npos ? name + "." : name) + "_";
  }
  if (missing) *missing = name.back();
  return name.substr(0, name.size() - 1) + "_";
}

bool Expand(const uint8_t* file, size_t size, std::vector<uint8_t>& out) {
  out.clear();
  if (size < kHeaderSize || std::memcmp(file, kMagic, 8) != 0 || file[8] != 'A') return false;
  uint32_t length = uint32_t{file[10]} | (uint32_t{file[11]} << 8) | (uint32_t{file[12]} << 16) |
                    (uint32_t{file[13]} << 24);
  uint8_t ring[kRing];
  // The ring starts as blanks, with the first byte written at kStart, as the compressor assumes.
  std::memset(ring, ' ', sizeof ring);
  size_t position = kStart;
  size_t in = kHeaderSize;
  out.reserve(length);
  // Stopping at the header's length means the unused flag bits of the last group are ignored.
  while (in < size && out.size() < length) {
    uint8_t flags = file[in++];
    for (int bit = 0; bit < 8 && in < size && out.size() < length; ++bit) {
      if (flags & (1u << bit)) {
        uint8_t byte = file[in++];
        out.push_back(byte);
        ring[position++ & kRingMask] = byte;
      } else {
        // A match cut short by the end of the file counts as damage.
        if (in + 2 > size) return false;
        size_t from = file[in] | ((file[in + 1] & 0xF0u) << 4);
        size_t n = (file[in + 1] & 0x0Fu) + kMinMatch;
        in += 2;
        for (size_t i = 0; i < n; ++i) {
          uint8_t byte = ring[(from + i) & kRingMask];
          out.push_back(byte);
          ring[position++ & kRingMask] = byte;
        }
      }
    }
  }
  // A final match may run past the stated length; the surplus is dropped.
  if (out.size() > length) out.resize(length);
  // True only when the length was reached and every input byte was used. A header that claims less
  // than the data gives fails on the second test.
  return out.size() == length && in == size;
}

}  // namespace szdd
