#pragma once
// Whether a level of the client's private folder that was already there when
// the client asked to make it may be taken as the client's own. Users may make
// folders below the common application data folder (and junctions there):
// one they made first must never pass for the client's, or its owner could
// change what the elevated client writes, runs and deletes. Decided on what
// the system reports of the level, in the system's own descriptor text.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace env {

// One access entry of a descriptor's list: "A;OICI;FA;;;BA" gives type "A",
// flags "OICI", rights "FA", sid "BA".
struct AccessEntry {
  std::string type, flags, rights, sid;
  bool operator==(const AccessEntry&) const = default;
};

// What the system reports of an existing level.
struct LevelFacts {
  bool readable = false;   // its descriptor could be read
  bool folder = false;     // a folder, not a file
  bool link = false;       // a junction, symbolic link or other reparse point
  std::string owner;       // SID text or alias ("BA", "S-1-5-21-...")
  bool protectedList = false;
  std::vector<AccessEntry> entries;  // the access list, in order
};

// The parts of an SDDL text ("O:BAD:P(A;OICI;FA;;;SY)...") that the decision
// reads; nullopt when the text is not one the system writes.
std::optional<LevelFacts> ParseDescriptorText(const std::string& sddl);

enum class LevelVerdict {
  Own,      // the elevated side's, with the private list: taken as it is
  PutBack,  // the elevated side's, but its list was changed: owner and list
            // are put back before it is taken
  Foreign,  // made by someone else (or a link): renamed aside, made afresh
};

// `trustedOwners`: the owners only the elevated side can give a folder
// (Administrators, SYSTEM, and whoever owns the system's own Windows folder),
// as SID texts or aliases.
LevelVerdict JudgeExistingLevel(const LevelFacts& facts,
                                const std::set<std::string>& trustedOwners);

// The aliases of Administrators ("BA", "S-1-5-32-544") and SYSTEM ("SY",
// "S-1-5-18"), always trusted.
std::set<std::string> ElevatedOwners();

}  // namespace env
