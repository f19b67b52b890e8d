#pragma once
// Small text operations on folder paths, aware of the double-byte characters
// of the process's code page (a "\" may be the second byte of one). No
// system calls.
#include <string>

#include "win32/code_page_text.h"

namespace env {

// Appends "\" unless the text already ends with it. An empty text stays
// empty: a lone "\" would name the root of the current drive.
std::string AddTrailingBackslash(const std::string& text);

// Removes every occurrence of the single-byte character `c` from the end of
// the text.
std::string StripTrailing(const std::string& text, char c);

// Upper case of the letters a to z: the one case-fold of the programs.
using win32::ToUpper;

}  // namespace env
