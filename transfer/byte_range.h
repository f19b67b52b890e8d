#pragma once
// The rules of a resumed download, free of any window or socket: the Range
// header that asks for the rest of a file, what an answer to it allows, and
// whether the bytes of an attempt that was cut short are worth keeping.
#include <cstdint>
#include <optional>
#include <string>

namespace transfer {

// "Range: bytes=<from>-\r\n": the rest of a file from byte `from` on.
std::string RangeHeader(uint64_t from);

// A Content-Range value "bytes <first>-<last>/<whole>".
struct ContentRange {
  uint64_t first = 0;
  uint64_t last = 0;
  uint64_t whole = 0;
};
// Nothing for anything else: another unit, "*", a missing part, spaces or
// signs inside a number, last before first, last past the whole.
std::optional<ContentRange> ParseContentRange(const std::string& text);

enum class RangeAnswer {
  Append,     // 206 for exactly the rest: the body goes after the kept bytes
  FromStart,  // 200: the server sends the whole file, written from byte 0
  Refused,    // anything else: nothing is read, the kept bytes are dropped
};
// The answer to a request for the rest of a file from `from` on, whose whole
// length is `whole`. Only a 206 of "bytes <from>-<whole-1>/<whole>" lets the
// body continue the kept bytes: any other range would leave a gap, an
// overlap or a file of another length.
RangeAnswer JudgeRangeAnswer(unsigned long status, const std::optional<std::string>& contentRange,
                             uint64_t from, uint64_t whole);

// The whole length of a file whose body was cut short: the length the full
// answer announced, else the size the catalogue lists; 0 (not resumable)
// when neither is known or the announced length is past the listed size,
// which is also the most the file may hold.
uint64_t WholeLengthOf(std::optional<uint64_t> announced, uint64_t listed);

// Whether `kept` bytes of a file of `whole` bytes are worth keeping for the
// next attempt: something arrived and something is still missing.
inline bool WorthKeeping(uint64_t kept, uint64_t whole) { return kept > 0 && kept < whole; }

}  // namespace transfer
