/*
 * Case-folds, compares and searches ANSI texts one character at a time, using a LeadBytes table to
 * step over double-byte characters so that their second bytes are never changed or matched. Each
 * walking routine takes a plain byte-wise path when the table holds no lead bytes, and otherwise
 * advances from a character start by CharLength.
 */
#include "win32/code_page_text.h"

namespace win32 {

namespace {

char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

template <typename Change>
std::string ChangeLetters(std::string_view text, const LeadBytes& lead, Change change) {
  std::string out(text);
  // With no lead bytes every byte is a character of its own.
  if (lead.None()) {
    for (char& c : out) c = change(c);
    return out;
  }
  for (size_t at = 0; at < out.size();) {
    size_t length = CharLength(out, at, lead);
    // Both bytes of a double-byte character are kept: a lead byte followed by 'A' keeps its 'A'.
    if (length == 1) out[at] = change(out[at]);
    at += length;
  }
  return out;
}

}  // namespace

void LeadBytes::Add(unsigned first, unsigned last) {
  // The start is raised to 0x80 and the walk stops past 0xFF: a range 0x20 to 0x90 marks only 0x80
  // to 0x90, and a range wholly below 0x80 marks nothing and leaves none_ true.
  for (unsigned byte = first < 0x80 ? 0x80 : first; byte <= last && byte < 0x100; ++byte) {
    lead_[byte] = true;
    none_ = false;
  }
}

LeadBytes LeadBytes::FromRangeList(const unsigned char* pairs, size_t size) {
  LeadBytes lead;
  for (size_t i = 0; i + 1 < size; i += 2) {
    // Stops at a zero pair or when fewer than two bytes remain, so an odd trailing byte is
    // ignored.
    if (pairs[i] == 0 && pairs[i + 1] == 0) break;
    lead.Add(pairs[i], pairs[i + 1]);
  }
  return lead;
}

LeadBytes LeadBytes::FromRanges(
    std::initializer_list<std::pair<unsigned char, unsigned char>> ranges) {
  LeadBytes lead;
  for (const auto& [first, last] : ranges) lead.Add(first, last);
  return lead;
}

std::string FoldCase(std::string_view text, const LeadBytes& lead) {
  return ChangeLetters(text, lead, LowerLetter);
}

std::string ToUpper(std::string_view text, const LeadBytes& lead) {
  return ChangeLetters(text, lead, UpperLetter);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b, const LeadBytes& lead) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size();) {
    if (CharLength(a, at, lead) == 2) {
      // Equal lead bytes make both texts start a double-byte character here.
      if (a[at] != b[at] || a[at + 1] != b[at + 1]) return false;
      at += 2;
    } else {
      // A lead byte of b cannot match: folding never makes a byte a lead byte.
      if (LowerLetter(a[at]) != LowerLetter(b[at])) return false;
      ++at;
    }
  }
  return true;
}

size_t FindChar(std::string_view text, std::string_view chars, size_t from, const LeadBytes& lead) {
  // Byte-wise search is right only when no byte can be a second byte.
  if (lead.None()) return text.find_first_of(chars, from);
  for (size_t at = from; at < text.size();) {
    size_t length = CharLength(text, at, lead);
    if (length == 1 && chars.find(text[at]) != std::string_view::npos) return at;
    at += length;
  }
  return std::string_view::npos;
}

size_t FindLastChar(std::string_view text, std::string_view chars, const LeadBytes& lead) {
  if (lead.None()) return text.find_last_of(chars);
  size_t last = std::string_view::npos;
  // Walking backwards cannot tell a second byte from a character of its own, so the text is walked
  // from its start and the last match kept.
  for (size_t at = 0; at < text.size();) {
    size_t length = CharLength(text, at, lead);
    if (length == 1 && chars.find(text[at]) != std::string_view::npos) last = at;
    at += length;
  }
  return last;
}

bool EndsWithChar(std::string_view text, char c, const LeadBytes& lead) {
  if (text.empty() || text.back() != c) return false;
  // The last byte equals c but may be a second byte; it counts only when the forward walk finds a
  // character starting there.
  return FindLastChar(text, std::string_view(&c, 1), lead) == text.size() - 1;
}

}  // namespace win32
