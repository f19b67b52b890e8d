#include "client/tests/crc_forgery.h"

#include <array>

#include "catalogue/crc32.h"

namespace update_run_testing {
namespace {

std::array<uint32_t, 256> Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = value & 1 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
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

}  // namespace update_run_testing
