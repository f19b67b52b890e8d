#pragma once
// Whether an installation folder can be trusted, decided on its access list
// and those of the folders above it. The client runs elevated and runs what
// lies in its installation folder (the scheduled task starts the client from
// there with the highest privileges, the update run starts the components'
// installer from there): whoever can change that folder, or put another
// folder in its place, runs code as an administrator.
//
// Pure: descriptors arrive as SDDL text (what the system's conversion gives
// for the owner and the DACL), so that the decision can be shown on the
// real lists of real systems without a system to read them from.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace env {

// Well-known SIDs the decision names.
inline constexpr const char* kSystemSid = "S-1-5-18";
inline constexpr const char* kAdministratorsSid = "S-1-5-32-544";
inline constexpr const char* kTrustedInstallerSid =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
inline constexpr const char* kEveryoneSid = "S-1-1-0";
inline constexpr const char* kCreatorOwnerSid = "S-1-3-0";
inline constexpr const char* kCreatorGroupSid = "S-1-3-1";
inline constexpr const char* kOwnerRightsSid = "S-1-3-4";

// ACE flags as the system stores them.
inline constexpr uint32_t kObjectInherit = 0x01;
inline constexpr uint32_t kContainerInherit = 0x02;
inline constexpr uint32_t kNoPropagateInherit = 0x04;
inline constexpr uint32_t kInheritOnly = 0x08;
inline constexpr uint32_t kInheritedAce = 0x10;

// Folder rights (a file's read the same bits as write-data, append-data).
inline constexpr uint32_t kAddFile = 0x2;         // FILE_WRITE_DATA / FILE_ADD_FILE
inline constexpr uint32_t kAddFolder = 0x4;       // FILE_APPEND_DATA / FILE_ADD_SUBDIRECTORY
inline constexpr uint32_t kDeleteChild = 0x40;    // FILE_DELETE_CHILD
inline constexpr uint32_t kDelete = 0x10000;      // DELETE
inline constexpr uint32_t kWriteDac = 0x40000;    // WRITE_DAC
inline constexpr uint32_t kWriteOwner = 0x80000;  // WRITE_OWNER

// What nobody untrusted may hold on the installation folder itself (or on
// the file about to be run): with any of them one changes what lies there,
// or gives oneself the means to.
inline constexpr uint32_t kTargetRights =
    kAddFile | kAddFolder | kDeleteChild | kDelete | kWriteDac | kWriteOwner;
// What nobody untrusted may hold on a folder above it. An existing path is
// replaced by renaming one of its folders away and making another of that
// name: the rename needs DELETE on the folder or DELETE_CHILD on its parent
// (so both count on every folder above, the root's DELETE_CHILD included);
// WRITE_DAC and WRITE_OWNER give either. Adding files or folders up the
// chain plants nothing on a path whose every level exists: C:\ lets every
// user make a folder, and Program Files below it is still Program Files.
inline constexpr uint32_t kAboveRights = kDeleteChild | kDelete | kWriteDac | kWriteOwner;

struct AceRecord {
  enum class Kind { Allow, Deny, Other };
  Kind kind = Kind::Other;
  uint32_t flags = 0;
  uint32_t mask = 0;
  std::string sid;  // "S-1-..." text; an alias without a fixed SID stays "alias:XX"
};

struct SecurityRecord {
  std::string owner;     // empty when the descriptor has none
  bool hasDacl = false;  // no DACL at all: everybody may do everything
  std::vector<AceRecord> dacl;
};

// The owner and DACL of an SDDL text ("O:BAD:P(A;OICI;FA;;;SY)..."); the
// group and SACL are skipped. Rights as letters ("FA", "SDGXGWGR") or a
// number, SIDs as aliases or "S-1-..." text. nullopt for text it cannot
// read, which the caller must take as untrusted.
std::optional<SecurityRecord> ParseSddl(const std::string& sddl);

// Generic rights mapped to the file system's specific ones.
uint32_t MapGenericFileRights(uint32_t mask);

enum class FolderLevel {
  Target,  // the installation folder itself, or the file to run
  Above,   // a folder above it
};

// One principal that can change what the client will run.
struct UntrustedGrant {
  std::string sid;
  uint32_t rights = 0;       // the rights that matter, of kTargetRights
  bool toContents = false;   // granted to what is placed inside, by inheritance
};

// Whether a SID is one the client trusts: SYSTEM, Administrators,
// TrustedInstaller, and `equivalents` (those that can already change the
// system's own folder: see InstallationFolderCheck).
bool IsTrustedSid(const std::string& sid, const std::set<std::string>& equivalents);

// Who other than the trusted can change the folder, as the list says.
// Allow entries grant; deny entries are not counted on to take anything
// away (whether one reaches a user depends on the groups of that user and
// the order of the list). An inherit-only entry does not apply to the
// folder itself, but on the target it reaches what the client places
// inside (copied files inherit their folder's list). CREATOR OWNER in an
// applying entry matches nobody; inherited, it becomes the creator, the
// client itself (its elevated token owns what it makes as Administrators).
// CREATOR GROUP becomes the creator's primary group, which is not
// trusted. An owner that is not trusted may always read and change the
// list (implicit READ_CONTROL | WRITE_DAC), unless an OWNER RIGHTS entry
// applies where the system honours one (Windows Vista and later): then the
// owner has what those entries give.
std::vector<UntrustedGrant> UntrustedGrants(const SecurityRecord& record, FolderLevel level,
                                            const std::set<std::string>& equivalents = {},
                                            bool ownerRightsHonoured = true);

// One level of a path as the system shows it.
struct LevelState {
  std::string path;
  bool exists = false;
  bool isLink = false;  // a junction, symbolic link or other reparse point
  std::optional<SecurityRecord> security;  // nullopt: could not be read
  unsigned long readError = 0;             // the system's code when it could not
};

struct FolderVerdict {
  bool accepted = false;
  std::string faultPath;  // the level that was refused
  std::string reason;     // a sentence for the user and the log
};

// The decision on a path given its levels from the path itself up to the
// root. Levels that do not exist yet are made later by the client: then the
// deepest level that exists is the target (nobody else may add to it, or a
// missing level could be made first by someone else).
FolderVerdict JudgeLevels(const std::vector<LevelState>& levels,
                          const std::set<std::string>& equivalents = {},
                          bool ownerRightsHonoured = true);

// The SIDs that can change the system folder as its levels show: they own
// the system already, and nothing is gained by refusing them an
// installation folder. On Windows this is nobody; where no lists are kept
// (FAT volumes, Wine), it is whoever the system reports.
std::set<std::string> SystemEquivalents(const std::vector<LevelState>& systemLevels);

// "Authenticated Users (S-1-5-11)": a name for the SIDs people know.
std::string DescribeSid(const std::string& sid);
// "add files, add folders, delete": the rights of kTargetRights in words.
std::string DescribeRights(uint32_t rights);

}  // namespace env
