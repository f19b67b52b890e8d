#pragma once
// What an attacker on the network path does to a file checked by CRC-32
// alone: any content of the same length whose last four bytes are chosen so
// that the CRC-32 comes out as the original's. A test tool, to show that
// only the SHA-256 check of a signed catalogue stops it.
#include <cstdint>
#include <string>

namespace update_run_testing {

// `content` cut or padded with blanks to `size` - 4 bytes, then four bytes
// that give the file the CRC-32 `crc` (the final, complemented value).
// `size` must be at least 4.
std::string ForgeToCrc(std::string content, size_t size, uint32_t crc);

// The same for a compressed component: an SZDD file of exactly `size`
// bytes whose expansion begins with `content` (blanks and four forged
// bytes follow), with the CRC-32 `crc`. `missing` is the last character of
// the expanded name ('l' for "b.dl_"). Empty when `size` is too small.
std::string ForgeCompressedToCrc(const std::string& content, char missing, size_t size,
                                 uint32_t crc);

}  // namespace update_run_testing
