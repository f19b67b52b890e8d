#pragma once
// CRC-32 by carry-less multiplication (PCLMULQDQ), for processors that have
// it: the bytes are folded 64 at a time and reduced at the end. The results
// are those of the table method, only faster.
#include <cstddef>
#include <cstdint>

namespace catalogue {

// True when this processor can run Crc32UpdateClmul.
bool HaveCarrylessMultiply();

// Feeds `count` bytes into a CRC register (not complemented). `count` must be
// at least 64 and a multiple of 16.
uint32_t Crc32UpdateClmul(uint32_t crcRegister, const unsigned char* bytes, size_t count);

}  // namespace catalogue
