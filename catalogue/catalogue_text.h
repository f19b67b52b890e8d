#pragma once
// The rules of one catalogue line and small text operations shared by the
// readers. No system calls.
#include <optional>
#include <string>
#include <string_view>

#include "win32/code_page_text.h"

namespace catalogue {

// Case folding for section names and keys: the letters A to Z of single-byte
// characters only, so that no byte of a double-byte character is taken for a
// letter and two different names never fold to one.
using win32::EqualsIgnoreCase;
using win32::FoldCase;

// The name of a header line "[name]" (nothing before "[", nothing after "]"),
// or nothing when the line is not a header. A "]" that is the second byte of
// a double-byte character does not close a header.
std::optional<std::string_view> HeaderName(std::string_view line);
bool IsHeaderOf(std::string_view line, std::string_view section);

// Key and value of an ordinary line: the text before and after the first "=".
// A line without "=" has the empty key and the empty value. Nothing is trimmed.
std::string_view KeyOf(std::string_view line);
std::string_view ValueOf(std::string_view line);

// Every occurrence of `from` replaced by `to`, left to right; the inserted
// text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string RemoveAll(std::string_view text, char c);

}  // namespace catalogue
