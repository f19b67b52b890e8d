#pragma once
// Walking 8-bit texts of the process's ANSI code page. In a double-byte code
// page (Japanese, Chinese and Korean Windows) a lead byte and the byte after
// it are one character, and that second byte may well be "\" (0x5C), "|" or
// a letter: "表" is 0x95 0x5C in code page 932. Every case-fold and every
// search for a separator goes through here, so that such a byte is never
// taken for a character of its own. No system calls: the catalogue's text
// work is also built natively.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace win32 {

// The lead bytes of one code page; none in a single-byte code page.
class LeadBytes {
 public:
  LeadBytes() = default;

  // From inclusive ranges listed as pairs of bytes, the way CPINFO::LeadByte
  // lists them; a pair of zeros ends the list. Bytes below 0x80 are never
  // lead bytes in a Windows code page and are ignored, so that ASCII (and
  // with it every separator) always stands for itself at a character start.
  static LeadBytes FromRangeList(const unsigned char* pairs, size_t size);
  static LeadBytes FromRanges(std::initializer_list<std::pair<unsigned char, unsigned char>> ranges);

  bool IsLead(char c) const { return lead_[static_cast<unsigned char>(c)]; }
  // A single-byte code page: every byte is a character.
  bool None() const { return none_; }

 private:
  void Add(unsigned first, unsigned last);  // bytes below 0x80 are left out

  std::array<bool, 256> lead_{};
  bool none_ = true;
};

// The lead bytes of the process's ANSI code page, read once. Defined by the
// platform side: process_code_page.cpp asks the system; the native build of
// the catalogue core supplies a single-byte stand-in.
const LeadBytes& ProcessLeadBytes();

// Bytes in the character that starts at `at`: 2 for a lead byte with a byte
// after it, else 1. A lead byte at the very end stands alone.
inline size_t CharLength(std::string_view text, size_t at, const LeadBytes& lead) {
  return (lead.IsLead(text[at]) && at + 1 < text.size()) ? 2 : 1;
}

// The one case-fold: the letters A to Z and a to z of single-byte characters
// change case; bytes of double-byte characters and every other byte stay as
// they are (the result never depends on the C library's locale).
std::string FoldCase(std::string_view text, const LeadBytes& lead = ProcessLeadBytes());
std::string ToUpper(std::string_view text, const LeadBytes& lead = ProcessLeadBytes());
// Equal character by character when case is not regarded; the same answer as
// comparing the two FoldCase results.
bool EqualsIgnoreCase(std::string_view a, std::string_view b,
                      const LeadBytes& lead = ProcessLeadBytes());

// The one separator search: the position of the first (last) single-byte
// character that is one of `chars`, never the second byte of a double-byte
// character; npos when there is none. `from` must be a character start.
size_t FindChar(std::string_view text, std::string_view chars, size_t from = 0,
                const LeadBytes& lead = ProcessLeadBytes());
size_t FindLastChar(std::string_view text, std::string_view chars,
                    const LeadBytes& lead = ProcessLeadBytes());
// True when the last character of the text is the single-byte character `c`.
bool EndsWithChar(std::string_view text, char c, const LeadBytes& lead = ProcessLeadBytes());

// Path separators: Windows takes both in a path; "\" alone is ours.
inline constexpr std::string_view kBackslash = "\\";
inline constexpr std::string_view kEitherSlash = "\\/";

}  // namespace win32
