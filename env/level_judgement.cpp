#include "env/level_judgement.h"

#include <algorithm>

namespace env {
namespace {

// Well-known SIDs as the system writes them in descriptor texts, or as SID
// texts; both mean the same account.
std::string Canonical(const std::string& sid) {
  if (sid == "S-1-5-32-544") return "BA";
  if (sid == "S-1-5-18") return "SY";
  return sid;
}

// The full access a folder's list gives: "FA", or the same mask in numbers.
bool IsFullAccess(const std::string& rights) {
  return rights == "FA" || rights == "0x1f01ff" || rights == "0x1F01FF";
}

// The private list: SYSTEM and Administrators, full access, inherited by
// every file and folder below, and no one else.
bool IsPrivateList(const LevelFacts& facts) {
  if (!facts.protectedList || facts.entries.size() != 2) return false;
  bool system = false, administrators = false;
  for (const AccessEntry& entry : facts.entries) {
    if (entry.type != "A" || entry.flags != "OICI" || !IsFullAccess(entry.rights)) return false;
    const std::string sid = Canonical(entry.sid);
    if (sid == "SY") system = true;
    else if (sid == "BA") administrators = true;
    else return false;
  }
  return system && administrators;
}

// "(A;OICI;FA;;;SY)" without the brackets, split at ";" into its six fields.
std::optional<AccessEntry> ParseEntry(const std::string& text) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ';') fields.emplace_back();
    else fields.back() += c;
  }
  if (fields.size() != 6) return std::nullopt;
  return AccessEntry{fields[0], fields[1], fields[2], fields[5]};
}

}  // namespace

std::set<std::string> ElevatedOwners() { return {"BA", "SY", "S-1-5-32-544", "S-1-5-18"}; }

std::optional<LevelFacts> ParseDescriptorText(const std::string& sddl) {
  LevelFacts facts;
  facts.readable = true;
  facts.folder = true;
  size_t at = 0;
  while (at < sddl.size()) {
    if (at + 1 >= sddl.size() || sddl[at + 1] != ':') return std::nullopt;
    const char part = sddl[at];
    at += 2;
    // A part's text runs up to the next "X:" outside brackets.
    size_t end = at;
    int depth = 0;
    while (end < sddl.size()) {
      const char c = sddl[end];
      if (c == '(') ++depth;
      else if (c == ')') --depth;
      else if (depth == 0 && end + 1 < sddl.size() && sddl[end + 1] == ':' &&
               (c == 'O' || c == 'G' || c == 'D' || c == 'S'))
        break;
      ++end;
    }
    const std::string text = sddl.substr(at, end - at);
    at = end;
    if (part == 'O') {
      facts.owner = text;
    } else if (part == 'D') {
      const size_t open = text.find('(');
      const std::string control = text.substr(0, open);
      facts.protectedList = control.find('P') != std::string::npos;
      for (size_t from = open; from != std::string::npos && from < text.size();) {
        const size_t close = text.find(')', from);
        if (text[from] != '(' || close == std::string::npos) return std::nullopt;
        auto entry = ParseEntry(text.substr(from + 1, close - from - 1));
        if (!entry) return std::nullopt;
        facts.entries.push_back(*entry);
        from = close + 1;
        if (from == text.size()) break;
      }
    } else if (part != 'G' && part != 'S') {
      return std::nullopt;
    }
  }
  return facts;
}

LevelVerdict JudgeExistingLevel(const LevelFacts& facts,
                                const std::set<std::string>& trustedOwners) {
  if (!facts.readable || !facts.folder || facts.link || facts.owner.empty())
    return LevelVerdict::Foreign;
  const std::string owner = Canonical(facts.owner);
  const bool trusted = std::any_of(trustedOwners.begin(), trustedOwners.end(),
                                   [&](const std::string& t) { return Canonical(t) == owner; });
  if (!trusted) return LevelVerdict::Foreign;
  return IsPrivateList(facts) ? LevelVerdict::Own : LevelVerdict::PutBack;
}

}  // namespace env
