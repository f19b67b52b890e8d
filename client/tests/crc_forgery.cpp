#include "client/tests/crc_forgery.h"

#include <array>

#include "catalogue/crc32.h"

namespace update_run_testing {
namespace {

// The catalogue's own byte table: one zero byte fed into the register i
// gives its entry i.
std::array<uint32_t, 256> Table() {
  const unsigned char zero = 0;
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) table[i] = catalogue::Crc32UpdateBytewise(i, &zero, 1);
  return table;
}

}  // namespace

std::string ForgeToCrc(std::string content, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = Table();
  content.resize(size - 4, ' ');
  // After four more bytes the register no longer depends on what came
  // before: it is T[j3] ^ T[j2] >> 8 ^ T[j1] >> 16 ^ T[j0] >> 24 for the
  // four table indices. The top bytes of the table's entries differ from
  // each other, so the indices follow one by one from the wanted register.
  std::array<uint8_t, 256> byTopByte{};
  for (uint32_t i = 0; i < 256; ++i) byTopByte[table[i] >> 24] = static_cast<uint8_t>(i);
  uint32_t wanted = ~crc;
  std::array<uint8_t, 4> indices{};
  for (int k = 3; k >= 0; --k) {
    indices[k] = byTopByte[wanted >> 24];
    wanted = (wanted ^ table[indices[k]]) << 8;
  }
  uint32_t reg = catalogue::Crc32Update(catalogue::kCrcInitial,
                                        reinterpret_cast<const unsigned char*>(content.data()),
                                        content.size());
  for (uint8_t index : indices) {
    content += static_cast<char>((reg ^ index) & 0xFF);
    reg = (reg >> 8) ^ table[index];
  }
  return content;
}

std::string ForgeCompressedToCrc(const std::string& content, char missing, size_t size,
                                 uint32_t crc) {
  // Items: the content as literals, `matches` back-references that repeat
  // three blanks of the window's initial fill (far from where the first
  // bytes are written), `padding` literal blanks, then four literals that
  // ForgeToCrc chooses. A literal costs one byte, a reference two, and
  // each group of eight items one control byte: the references let the
  // file reach any size the literals alone would skip.
  constexpr size_t kHeader = 14;
  const size_t literals = content.size() + 4;
  for (size_t matches = 0; matches < 16; ++matches) {
    for (size_t padding = 0; kHeader + literals + padding + 2 * matches <= size; ++padding) {
      const size_t items = literals + padding + matches;
      if (kHeader + (items + 7) / 8 + literals + padding + 2 * matches != size) continue;
      const uint32_t expanded = static_cast<uint32_t>(content.size() + 3 * matches + padding + 4);
      std::string file = "SZDD\x88\xF0\x27\x33";
      file += 'A';
      file += missing;
      for (int shift = 0; shift < 32; shift += 8) file += static_cast<char>(expanded >> shift);
      std::string stream;  // items, with their control bytes
      size_t controlAt = 0;
      for (size_t item = 0; item < items; ++item) {
        if (item % 8 == 0) {
          controlAt = stream.size();
          stream += '\0';
        }
        const bool isMatch = item >= content.size() && item < content.size() + matches;
        if (isMatch) {
          stream += '\0';    // window position 0x800, low byte
          stream += '\x80';  // high bits 8, length 3
        } else {
          stream[controlAt] = static_cast<char>(stream[controlAt] | (1 << (item % 8)));
          stream += item < content.size() ? content[item] : ' ';
        }
      }
      file += stream;
      file.resize(size - 4);
      return ForgeToCrc(file, size, crc);
    }
  }
  return {};
}

}  // namespace update_run_testing
