#pragma once
// The SZDD format ("Windows LZ"): what COMPRESS.EXE wrote and what the LZ
// expansion library and the setup API expand. A 14-byte header (magic
// "SZDD" 88 F0 27 33, mode 'A', the missing last character of the file
// name, the expanded length as 32-bit little-endian), then LZSS data over a
// 4096-byte ring that starts filled with blanks at position 4080: a flag
// byte whose bits, lowest first, say literal (1) or match (0); a match is
// two bytes giving a ring position (12 bits) and a length of 3 to 18.
//
// Portable C++ without system headers: built natively for the publisher's
// tools and with the cross compiler for the tests under Wine.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace szdd {

inline constexpr size_t kHeaderSize = 14;

// Compresses `data` into a complete SZDD file. `missingCharacter` is the
// last character of the file name that the compressed name replaces with
// "_" (0 for a name without extension).
std::vector<uint8_t> Compress(const uint8_t* data, size_t size, char missingCharacter);

// The same bytes handed to `sink` in pieces as they are made, so that the
// compressed file need not be held whole; false as soon as `sink` returns
// false. The compressor's own memory stays under 256 KB whatever the size.
using Sink = std::function<bool(const uint8_t* bytes, size_t count)>;
bool Compress(const uint8_t* data, size_t size, char missingCharacter, const Sink& sink);
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, char missingCharacter) {
  return Compress(data.data(), data.size(), missingCharacter);
}

// The name a compressed copy gets: the last character replaced by "_" when
// the name has an extension ("readme.txt" -> "readme.tx_", "a.c" -> "a._"),
// "._" appended when it has none ("README" -> "README._"). `missing`
// receives the character replaced (0 when none). Only the part after the
// last "/" or "\" is looked at.
std::string CompressedName(const std::string& name, char* missing);

// What a faithful expander gives, used to check our own output. Returns
// false for a damaged file (no magic, a header that lies about the length,
// data that ends inside an item) and leaves `out` with what was expanded.
bool Expand(const uint8_t* file, size_t size, std::vector<uint8_t>& out);

}  // namespace szdd
