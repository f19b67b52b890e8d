#pragma once
// Small text operations on folder paths. No system calls.
#include <string>

namespace env {

// Appends "\" unless the text already ends with it. An empty text stays
// empty: a lone "\" would name the root of the current drive.
std::string AddTrailingBackslash(const std::string& text);

// Removes every occurrence of `c` from the end of the text.
std::string StripTrailing(const std::string& text, char c);

// Upper case of 8-bit text in the current locale's single-byte sense.
std::string ToUpper(const std::string& text);

}  // namespace env
