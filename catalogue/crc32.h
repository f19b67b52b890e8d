#pragma once
// CRC-32 of zlib and PKZIP (reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, final complement) and the text catalogues give it in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace catalogue {

constexpr uint32_t kCrcInitial = 0xFFFFFFFFu;

// Feeds bytes into a CRC register (not complemented): by carry-less
// multiplication where the processor has it, else by Crc32UpdateTables.
uint32_t Crc32Update(uint32_t crcRegister, const unsigned char* bytes, size_t count);
// Sixteen bytes per step through sixteen 256-entry tables.
uint32_t Crc32UpdateTables(uint32_t crcRegister, const unsigned char* bytes, size_t count);
// One table, one byte per step: the reference the fast form is tested against.
uint32_t Crc32UpdateBytewise(uint32_t crcRegister, const unsigned char* bytes, size_t count);

// "%8x": lower-case hexadecimal right-aligned in 8 characters, blank-padded.
std::string FormatCrcText(uint32_t crc);

// Reads up to `size` bytes into `buffer`; 0 at the end of the file or on failure.
using ChunkReader = std::function<size_t(unsigned char* buffer, size_t size)>;

// The CRC of a file whose directory entry said `expectedLength` bytes, read
// through `read` with a buffer of `bufferSize` bytes. The result is that of
// the original reading in 2048-byte blocks, whatever the buffer size: the
// complemented CRC of the first `expectedLength` bytes when the file held
// exactly that many, or more of them with `expectedLength` a multiple of
// 2048 (the block loop then stopped at the boundary); 0 (the value of an
// empty file) when the file was shorter, or longer after a partial block.
uint32_t StreamCrc(uint64_t expectedLength, const ChunkReader& read, unsigned char* buffer,
                   size_t bufferSize);

}  // namespace catalogue
