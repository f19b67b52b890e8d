#pragma once
// Test support: Shift-JIS (code page 932) characters whose second byte is an
// ASCII character, and the lead bytes of that code page. No system calls.
#include <string>

#include "win32/code_page_text.h"

namespace testing_support::shift_jis {

inline const win32::LeadBytes kLeadBytes = win32::LeadBytes::FromRanges({{0x81, 0x9F}, {0xE0, 0xFC}});

inline const std::string kHyou = "\x95\x5C";  // "\" as second byte
inline const std::string kSo = "\x83\x5C";    // "\" as second byte
inline const std::string kA = "\x83\x41";     // "A" as second byte (katakana a)
inline const std::string kDi = "\x83\x61";    // "a" as second byte (katakana di)
inline const std::string kSe = "\x83\x5A";    // "Z" as second byte
inline const std::string kHo = "\x83\x7A";    // "z" as second byte
inline const std::string kPo = "\x83\x7C";    // "|" as second byte
inline const std::string kZo = "\x83\x5D";    // "]" as second byte

}  // namespace testing_support::shift_jis
