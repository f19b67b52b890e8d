/*
 * Turns SDDL text into an owner and a list of access entries, then decides, level by level along a
 * path, which untrusted SIDs hold rights that matter there. ParseSddl finds the sections with
 * NextSection and hands the DACL body to ReadDacl, which splits each entry into fields and reads
 * flags, rights and SID through the letter tables. UntrustedGrants expands generic rights, drops
 * trusted SIDs and merges what is left per SID and per target. JudgeLevels walks the levels from
 * the path up and stops at the first refusal, which Sentence puts into words. SystemEquivalents
 * runs the same grant computation over the system folder's levels to collect the SIDs that count
 * as trusted.
 */
#include "env/folder_trust.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace env {

namespace {

// The aliases with one SID on every machine. Domain-relative ones (DA, DU,
// LA, ...) are kept as "alias:XX": never trusted, which is what they are.
const std::map<std::string, std::string>& SidAliases() {
  // Keys are upper case because ReadSid upper-cases the text before the lookup, so "sy" finds
  // "SY".
  static const std::map<std::string, std::string> aliases = {
      {"AC", "S-1-15-2-1"},   {"AN", "S-1-5-7"},      {"AO", "S-1-5-32-548"},
      {"AU", "S-1-5-11"},     {"BA", kAdministratorsSid}, {"BG", "S-1-5-32-546"},
      {"BO", "S-1-5-32-551"}, {"BU", "S-1-5-32-545"}, {"CG", kCreatorGroupSid},
      {"CO", kCreatorOwnerSid}, {"CY", "S-1-5-32-569"}, {"ER", "S-1-5-32-573"},
      {"HI", "S-1-16-12288"}, {"IS", "S-1-5-32-568"}, {"IU", "S-1-5-4"},
      {"LS", "S-1-5-19"},     {"LU", "S-1-5-32-559"}, {"LW", "S-1-16-4096"},
      {"ME", "S-1-16-8192"},  {"MU", "S-1-5-32-558"}, {"NO", "S-1-5-32-556"},
      {"NS", "S-1-5-20"},     {"NU", "S-1-5-2"},      {"OW", kOwnerRightsSid},
      {"PO", "S-1-5-32-550"}, {"PS", "S-1-5-10"},     {"PU", "S-1-5-32-547"},
      {"RC", "S-1-5-12"},     {"RD", "S-1-5-32-555"}, {"RE", "S-1-5-32-552"},
      {"RU", "S-1-5-32-554"}, {"SI", "S-1-16-16384"}, {"SO", "S-1-5-32-549"},
      {"SU", "S-1-5-6"},      {"SY", kSystemSid},     {"WD", kEveryoneSid},
      {"WR", "S-1-5-33"},
  };
  return aliases;
}

// Keys are upper case because ReadBits upper-cases each pair before the lookup. The G letters give
// the high generic bits that MapGenericFileRights later expands into file rights.
const std::map<std::string, uint32_t>& RightLetters() {
  static const std::map<std::string, uint32_t> letters = {
      {"GA", 0x10000000}, {"GR", 0x80000000}, {"GW", 0x40000000}, {"GX", 0x20000000},
      {"RC", 0x20000},    {"SD", kDelete},    {"WD", kWriteDac},  {"WO", kWriteOwner},
      {"CC", 0x1},        {"DC", kAddFile},   {"LC", kAddFolder}, {"SW", 0x8},
      {"RP", 0x10},       {"WP", 0x20},       {"DT", kDeleteChild}, {"LO", 0x80},
      {"CR", 0x100},      {"FA", 0x1F01FF},   {"FR", 0x120089},   {"FW", 0x120116},
      {"FX", 0x1200A0},   {"KA", 0xF003F},    {"KR", 0x20019},    {"KW", 0x20006},
      {"KX", 0x20019},    {"NR", 0x2},        {"NW", 0x1},        {"NX", 0x4},
  };
  return letters;
}

// Read with numbers not allowed, so an entry's flags must be letter pairs: "OICI" gives
// kObjectInherit | kContainerInherit, a numeric flags field fails the entry, and an empty field
// gives 0.
const std::map<std::string, uint32_t>& FlagLetters() {
  static const std::map<std::string, uint32_t> letters = {
      {"OI", kObjectInherit}, {"CI", kContainerInherit}, {"NP", kNoPropagateInherit},
      {"IO", kInheritOnly},   {"ID", kInheritedAce},     {"SA", 0x40},
      {"FA", 0x80},           {"TP", 0x20},              {"CR", 0x1000},
  };
  return letters;
}

std::string Upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "s-1-5-18" comes back as "S-1-5-18", provided everything after "S-" is digits or dashes. A
// two-letter alias in the table gives its SID, and any other two-letter text gives "alias:" plus
// the letters, which no trust check matches. Text of any other length, the empty string included,
// gives nullopt.
std::optional<std::string> ReadSid(const std::string& text) {
  std::string sid = Upper(text);
  if (sid.size() > 2 && sid.compare(0, 2, "S-") == 0) {
    for (size_t i = 2; i < sid.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(sid[i])) && sid[i] != '-') return std::nullopt;
    return sid;
  }
  if (sid.size() != 2) return std::nullopt;
  auto alias = SidAliases().find(sid);
  return alias != SidAliases().end() ? alias->second : "alias:" + sid;
}

// Letters in pairs from `table`, or a number ("0x1301bf", "2032127").
std::optional<uint32_t> ReadBits(const std::string& text,
                                 const std::map<std::string, uint32_t>& table,
                                 bool numbersAllowed) {
  if (numbersAllowed && !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    char* end = nullptr;
    // Base 0 accepts "0x1301bf" as hex and "2032127" as decimal. The end check rejects trailing
    // text such as "12ab", and the bound keeps a 64-bit unsigned long from being truncated.
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<uint32_t>(value);
  }
  // An odd length such as "FAG" cannot be split into pairs and fails; an empty field gives 0.
  // "SDGXGWGR" gives kDelete | 0x20000000 | 0x40000000 | 0x80000000.
  if (text.size() % 2 != 0) return std::nullopt;
  uint32_t bits = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    auto found = table.find(Upper(text.substr(i, 2)));
    if (found == table.end()) return std::nullopt;
    bits |= found->second;
  }
  return bits;
}

std::vector<std::string> Fields(const std::string& ace) {
  // There is always at least one field. "A;;FA;;;SY" gives six: "A", "", "FA", "", "", "SY".
  std::vector<std::string> fields(1);
  int depth = 0;  // a conditional entry's expression has parentheses and ";"
  for (char c : ace) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ';' && depth == 0) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::optional<AceRecord> ReadAce(const std::string& text) {
  std::vector<std::string> fields = Fields(text);
  // Fewer than six fields fails the entry, and with it the whole DACL. Field 5 is the SID; an
  // object entry's GUID fields 3 and 4 are not read.
  if (fields.size() < 6) return std::nullopt;
  AceRecord ace;
  const std::string type = Upper(fields[0]);
  // Allow entries of every form grant; a condition the system may find
  // true grants as well.
  if (type == "A" || type == "XA" || type == "OA" || type == "ZA") {
    ace.kind = AceRecord::Kind::Allow;
  } else if (type == "D" || type == "XD" || type == "OD") {
    ace.kind = AceRecord::Kind::Deny;
  }
  auto flags = ReadBits(fields[1], FlagLetters(), false);
  auto mask = ReadBits(fields[2], RightLetters(), true);
  auto sid = ReadSid(fields[5]);
  if (!flags || !mask || !sid) return std::nullopt;
  ace.flags = *flags;
  ace.mask = *mask;
  ace.sid = *sid;
  return ace;
}

// Where the next section ("O:", "G:", "D:", "S:") starts, outside any
// entry's parentheses; a SID's "S-" is no section.
size_t NextSection(const std::string& text, size_t from) {
  int depth = 0;
  // A letter counts only when the next character is ':' and the scan is outside parentheses. In
  // "O:BAD:P(...)", a scan from 2 passes "BA" and returns 4, the "D".
  for (size_t i = from; i + 1 < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')') --depth;
    if (depth != 0 || text[i + 1] != ':') continue;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == 'O' || c == 'G' || c == 'D' || c == 'S') return i;
  }
  return std::string::npos;
}

bool ReadDacl(const std::string& text, SecurityRecord& record) {
  // What comes before the first '(' is the DACL's flags, such as "P" or "AI". With no '(' at all,
  // the whole body is treated as flags.
  size_t open = text.find('(');
  const std::string flags = Upper(text.substr(0, open));
  if (flags.find("NO_ACCESS_CONTROL") != std::string::npos) {
    record.hasDacl = false;
    return true;
  }
  // A DACL with flags but no entries keeps hasDacl true with an empty list, which grants nobody
  // anything.
  record.hasDacl = true;
  while (open != std::string::npos) {
    int depth = 0;
    size_t close = open;
    for (; close < text.size(); ++close) {
      if (text[close] == '(') ++depth;
      if (text[close] == ')' && --depth == 0) break;
    }
    // An entry whose parentheses never close fails the whole parse.
    if (close >= text.size()) return false;
    auto ace = ReadAce(text.substr(open + 1, close - open - 1));
    if (!ace) return false;
    record.dacl.push_back(*ace);
    open = text.find('(', close);
  }
  return true;
}

bool IsCreatorSid(const std::string& sid) {
  return sid == kCreatorOwnerSid || sid == kCreatorGroupSid;
}

void Add(std::vector<UntrustedGrant>& grants, const std::string& sid, uint32_t rights,
         bool toContents) {
  // Rights of zero add nothing, so an entry that gives only rights outside the mask that matters
  // never appears. A repeated SID with the same toContents has its rights ORed into the earlier
  // grant.
  if (rights == 0) return;
  for (UntrustedGrant& grant : grants) {
    if (grant.sid == sid && grant.toContents == toContents) {
      grant.rights |= rights;
      return;
    }
  }
  grants.push_back({sid, rights, toContents});
}

std::string Sentence(const std::string& path, const std::vector<UntrustedGrant>& grants) {
  std::string text;
  for (const UntrustedGrant& grant : grants) {
    if (!text.empty()) text += "; ";
    // Gives for example "C:\X: Everyone (S-1-1-0) may add folders; S-1-5-32-545 may ... in what is
    // placed inside".
    text += DescribeSid(grant.sid) + " may " + DescribeRights(grant.rights) +
            (grant.toContents ? " in what is placed inside" : "");
  }
  return path + ": " + text;
}

}  // namespace

std::optional<SecurityRecord> ParseSddl(const std::string& sddl) {
  SecurityRecord record;
  size_t at = NextSection(sddl, 0);
  // The text must start with a section. Empty text, or text that does not begin with a section
  // letter followed by ':', gives nullopt.
  if (at != 0) return std::nullopt;
  while (at != std::string::npos) {
    const size_t next = NextSection(sddl, at + 2);
    const std::string body =
        sddl.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    const char section = static_cast<char>(std::toupper(static_cast<unsigned char>(sddl[at])));
    if (section == 'O') {
      auto owner = ReadSid(body);
      if (!owner) return std::nullopt;
      // A later "O:" section replaces an earlier owner, and a later "D:" section appends its
      // entries to the same list. Group and SACL sections are skipped.
      record.owner = *owner;
    } else if (section == 'D') {
      if (!ReadDacl(body, record)) return std::nullopt;
    }
    at = next;
  }
  return record;
}

uint32_t MapGenericFileRights(uint32_t mask) {
  // The top four bits are cleared before the specific rights are ORed in. GR|GX (0xA0000000) gives
  // 0x120089 | 0x1200A0 = 0x1200A9, which holds neither kAddFile nor kAddFolder.
  uint32_t mapped = mask & 0x0FFFFFFF;
  if (mask & 0x80000000) mapped |= 0x120089;  // GENERIC_READ: FILE_GENERIC_READ
  if (mask & 0x40000000) mapped |= 0x120116;  // GENERIC_WRITE: FILE_GENERIC_WRITE
  if (mask & 0x20000000) mapped |= 0x1200A0;  // GENERIC_EXECUTE: FILE_GENERIC_EXECUTE
  if (mask & 0x10000000) mapped |= 0x1F01FF;  // GENERIC_ALL: FILE_ALL_ACCESS
  return mapped;
}

bool IsTrustedSid(const std::string& sid, const std::set<std::string>& equivalents) {
  return sid == kSystemSid || sid == kAdministratorsSid || sid == kTrustedInstallerSid ||
         equivalents.count(sid) != 0;
}

std::vector<UntrustedGrant> UntrustedGrants(const SecurityRecord& record, FolderLevel level,
                                            const std::set<std::string>& equivalents,
                                            bool ownerRightsHonoured) {
  const uint32_t matters = level == FolderLevel::Target ? kTargetRights : kAboveRights;
  // An empty owner becomes "(no owner)", which no trust check matches, so a descriptor without an
  // owner still yields the owner's implicit grant.
  const std::string owner = record.owner.empty() ? std::string("(no owner)") : record.owner;
  std::vector<UntrustedGrant> grants;
  if (!record.hasDacl) {
    // No list at all: everybody may do everything, to the folder and to
    // whatever comes into it.
    Add(grants, kEveryoneSid, matters, false);
    if (level == FolderLevel::Target) Add(grants, kEveryoneSid, kTargetRights, true);
    return grants;
  }
  bool ownerRightsApply = false;
  for (const AceRecord& ace : record.dacl) {
    // An OWNER RIGHTS entry of any kind, deny included, suppresses the implicit grant to the
    // owner, as long as it is not inherit-only.
    if (ownerRightsHonoured && !(ace.flags & kInheritOnly) && ace.sid == kOwnerRightsSid)
      ownerRightsApply = true;
  }
  for (const AceRecord& ace : record.dacl) {
    if (ace.kind != AceRecord::Kind::Allow) continue;
    const uint32_t rights = MapGenericFileRights(ace.mask);
    // Only entries that apply to the folder itself land here. An OWNER RIGHTS entry is charged to
    // the owner, and a creator SID matches nobody on the folder.
    if (!(ace.flags & kInheritOnly) && !IsCreatorSid(ace.sid)) {
      const std::string& who = ace.sid == kOwnerRightsSid ? owner : ace.sid;
      if (!IsTrustedSid(who, equivalents)) Add(grants, who, rights & matters, false);
    }
    // What the client copies into the folder inherits these; the client
    // owns what it makes (CREATOR OWNER, OWNER RIGHTS become it), but
    // CREATOR GROUP becomes its primary group.
    const bool inherited = (ace.flags & (kObjectInherit | kContainerInherit)) != 0;
    // Inheritable entries on the target also count for contents, inherit-only ones included. For
    // example, (A;OICI;0x1301bf;;;AU) gives Authenticated Users 0x10006 twice, once on the folder
    // and once with toContents.
    if (level == FolderLevel::Target && inherited && ace.sid != kCreatorOwnerSid &&
        ace.sid != kOwnerRightsSid && !IsTrustedSid(ace.sid, equivalents))
      Add(grants, ace.sid, rights & kTargetRights, true);
  }
  // kWriteDac lies in both masks, so an untrusted owner is refused at every level unless an OWNER
  // RIGHTS entry applied.
  if (!ownerRightsApply && !IsTrustedSid(owner, equivalents))
    Add(grants, owner, kWriteDac & matters, false);
  return grants;
}

FolderVerdict JudgeLevels(const std::vector<LevelState>& levels,
                          const std::set<std::string>& equivalents, bool ownerRightsHonoured) {
  FolderVerdict verdict;
  bool targetFound = false;
  // Levels run from the path itself up to the root. Missing levels before the first existing one
  // are skipped, that first existing one is the target, and every later one is above it. faultPath
  // is set before the checks so that any refusal names that level.
  for (const LevelState& level : levels) {
    if (!level.exists) {
      if (targetFound) {
        verdict.faultPath = level.path;
        verdict.reason = level.path + ": the folder is missing above a folder that exists";
        return verdict;
      }
      continue;
    }
    const FolderLevel role = targetFound ? FolderLevel::Above : FolderLevel::Target;
    targetFound = true;
    verdict.faultPath = level.path;
    if (level.isLink) {
      // The path would lead wherever the link's maker chose; the access
      // lists read through it describe the link's target, not the way there.
      verdict.reason = level.path + ": a junction or link is on the way to the folder";
      return verdict;
    }
    if (!level.security) {
      verdict.reason = level.path + ": its access list cannot be read (#" +
                       std::to_string(level.readError) + ")";
      return verdict;
    }
    std::vector<UntrustedGrant> grants =
        UntrustedGrants(*level.security, role, equivalents, ownerRightsHonoured);
    if (!grants.empty()) {
      verdict.reason = Sentence(level.path, grants);
      return verdict;
    }
  }
  if (!targetFound) {
    // With no levels at all, faultPath is empty and the reason starts with ": ".
    verdict.faultPath = levels.empty() ? std::string() : levels.back().path;
    verdict.reason = verdict.faultPath + ": no level of the path exists";
    return verdict;
  }
  // faultPath is cleared only on acceptance.
  verdict.faultPath.clear();
  verdict.accepted = true;
  return verdict;
}

std::set<std::string> SystemEquivalents(const std::vector<LevelState>& systemLevels) {
  std::set<std::string> equivalents;
  bool targetFound = false;
  for (const LevelState& level : systemLevels) {
    // Missing, linked or unreadable levels are skipped here rather than refused. The first usable
    // level takes the target's mask, and no equivalents are passed, so only SYSTEM, Administrators
    // and TrustedInstaller are trusted.
    if (!level.exists || level.isLink || !level.security) continue;
    const FolderLevel role = targetFound ? FolderLevel::Above : FolderLevel::Target;
    targetFound = true;
    for (const UntrustedGrant& grant : UntrustedGrants(*level.security, role))
      if (!grant.toContents) equivalents.insert(grant.sid);
  }
  return equivalents;
}

std::string DescribeSid(const std::string& sid) {
  static const std::map<std::string, std::string> names = {
      {kEveryoneSid, "Everyone"},
      {"S-1-5-11", "Authenticated Users"},
      {"S-1-5-32-545", "Users"},
      {"S-1-5-32-547", "Power Users"},
      {"S-1-5-4", "Interactive users"},
      {kCreatorGroupSid, "CREATOR GROUP"},
      {"S-1-15-2-1", "ALL APPLICATION PACKAGES"},
      {"(no owner)", "no owner"},
  };
  auto found = names.find(sid);
  // A known SID gives "Everyone (S-1-1-0)"; any other text, such as "alias:DU", comes back
  // unchanged.
  return found != names.end() ? found->second + " (" + sid + ")" : sid;
}

std::string DescribeRights(uint32_t rights) {
  static const std::pair<uint32_t, const char*> words[] = {
      {kAddFile, "write or add files"},
      {kAddFolder, "add folders"},
      {kDeleteChild, "delete what lies inside"},
      {kDelete, "delete or rename it"},
      {kWriteDac, "change its permissions"},
      {kWriteOwner, "take ownership"},
  };
  std::string text;
  // Words follow the table's order, joined by ", ", and bits outside it are ignored. 0x10006 gives
  // "write or add files, add folders, delete or rename it".
  for (const auto& [bit, word] : words) {
    if (!(rights & bit)) continue;
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

}  // namespace env
