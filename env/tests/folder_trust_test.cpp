// The installation folder's trust decided on the access lists of real
// systems, as SDDL text: the table runs natively and under Wine.
#include <gtest/gtest.h>

#include <string>

#include "env/folder_trust.h"

namespace {

using env::FolderLevel;
using env::LevelState;
using env::ParseSddl;

#define TI "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define BOB "S-1-5-21-1004336348-1177238915-682003330-1001"

// Windows 10's C:\. Authenticated Users may make folders at the root (LC,
// "AppendData"), and everything made below inherits Modify for them.
constexpr char kDriveRoot[] =
    "O:" TI "G:" TI "D:PAI(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
    "(A;OICI;0x1200a9;;;BU)";
// A folder an administrator made with Explorer under C:\ (C:\Install).
constexpr char kMadeUnderRoot[] =
    "O:BAG:S-1-5-21-1004336348-1177238915-682003330-513D:AI(A;ID;0x1301bf;;;AU)"
    "(A;OICIIOID;SDGXGWGR;;;AU)(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)";
// The same made by a standard user: the user owns it.
constexpr char kUserMadeUnderRoot[] =
    "O:" BOB "G:S-1-5-21-1004336348-1177238915-682003330-513D:AI(A;ID;0x1301bf;;;AU)"
    "(A;OICIIOID;SDGXGWGR;;;AU)(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)";
// Windows 10's C:\Program Files (and C:\Windows\System32 alike):
// TrustedInstaller full control, SYSTEM and Administrators Modify, Users
// and the application packages read and execute.
constexpr char kProgramFiles[] =
    "O:" TI "G:" TI "D:PAI(A;;FA;;;" TI ")(A;CIIO;GA;;;" TI ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)"
    "(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)"
    "(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)(A;OICIIO;GXGR;;;S-1-15-2-2)";
// A folder an elevated program made in Program Files without a list.
constexpr char kMadeInProgramFiles[] =
    "O:BAG:S-1-5-21-1004336348-1177238915-682003330-513D:AI(A;ID;FA;;;" TI ")(A;CIIOID;GA;;;" TI ")"
    "(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)"
    "(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;AC)(A;OICIIOID;GXGR;;;AC)";
// What the client gives the folders it makes: owner Administrators, the
// installation list.
constexpr char kInstallationList[] =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";
// A user's profile folder, C:\Users\bob.
constexpr char kProfile[] =
    "O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" BOB ")";
// A folder bob owns although only administrators are listed: as its owner
// he may change the list.
constexpr char kUserOwned[] = "O:" BOB "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The same with an OWNER RIGHTS entry: the owner has only what it says.
constexpr char kUserOwnedOwnerRightsRead[] =
    "O:" BOB "D:P(A;;FR;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// What Wine reports for every file: its one user owns it and may do all.
constexpr char kWineDefault[] =
    "O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1200a9;;;WD)";
// Windows XP's System32: Power Users may modify it.
constexpr char kXpSystem32[] =
    "O:BAG:SYD:PAI(A;OICIIO;GA;;;CO)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;BA)"
    "(A;;0x1301bf;;;BA)(A;OICIIO;SDGXGWGR;;;PU)(A;;0x1301bf;;;PU)(A;OICIIO;GXGR;;;BU)"
    "(A;;0x1200a9;;;BU)";

struct Case {
  const char* what;
  const char* sddl;
  bool targetAccepted;  // as the installation folder itself
  bool aboveAccepted;   // as a folder above it
  const char* untrusted;  // a SID the refusal names, when refused
};

const Case kCases[] = {
    {"C:\\ of Windows 10", kDriveRoot, false, true, "S-1-5-11"},
    {"a folder made under C:\\", kMadeUnderRoot, false, false, "S-1-5-11"},
    {"a folder a user made under C:\\", kUserMadeUnderRoot, false, false, BOB},
    {"Program Files", kProgramFiles, true, true, ""},
    {"a folder made in Program Files", kMadeInProgramFiles, true, true, ""},
    {"the installation list", kInstallationList, true, true, ""},
    {"a user's profile folder", kProfile, false, false, BOB},
    {"a folder a user owns", kUserOwned, false, false, BOB},
    {"a user's folder with OWNER RIGHTS read", kUserOwnedOwnerRightsRead, true, true, ""},
    {"Wine's list", kWineDefault, false, false, "S-1-5-21-0-0-0-1000"},
    {"no list at all", "O:BAD:NO_ACCESS_CONTROL", false, false, "S-1-1-0"},
    {"no DACL section", "O:BA", false, false, "S-1-1-0"},
    {"an empty list", "O:BAD:P", true, true, ""},
    {"a deny entry grants nothing", "O:BAD:P(D;OICI;FA;;;BU)(A;OICI;FA;;;BA)", true, true, ""},
    {"a deny entry is not counted on", "O:BAD:P(D;;WD;;;BU)(A;;FA;;;BU)", false, false,
     "S-1-5-32-545"},
    {"generic all for Users", "O:BAD:P(A;;GA;;;BU)", false, false, "S-1-5-32-545"},
    {"generic write for Users", "O:BAD:P(A;;GW;;;BU)", false, true, "S-1-5-32-545"},
    {"CREATOR OWNER inherited only", "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)", true, true, ""},
    {"CREATOR GROUP inherited only", "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CG)", false, true,
     "S-1-3-1"},
    {"Users write what comes inside", "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FW;;;BU)", false, true,
     "S-1-5-32-545"},
    {"Everyone adds files and folders", "O:BAD:P(A;OICI;FA;;;BA)(A;;DCLC;;;WD)", false, true,
     "S-1-1-0"},
    {"Everyone deletes inside", "O:BAD:P(A;OICI;FA;;;BA)(A;;DT;;;WD)", false, false, "S-1-1-0"},
    {"Everyone deletes the folder", "O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;WD)", false, false,
     "S-1-1-0"},
    {"Users take ownership", "O:BAD:P(A;OICI;FA;;;BA)(A;;WO;;;BU)", false, false,
     "S-1-5-32-545"},
    {"Users read attributes and write extended ones", "O:BAD:P(A;OICI;FA;;;BA)(A;;0x190;;;BU)",
     true, true, ""},
    {"a domain group by its alias", "O:BAD:P(A;;FA;;;DU)", false, false, "alias:DU"},
    {"a conditional allow entry", "O:BAD:P(XA;;FA;;;WD;(Member_of {SID(BA)}))", false, false,
     "S-1-1-0"},
};

TEST(FolderTrust, TheTableOfRealLists) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto record = ParseSddl(c.sddl);
    ASSERT_TRUE(record.has_value()) << c.sddl;
    auto target = env::UntrustedGrants(*record, FolderLevel::Target);
    auto above = env::UntrustedGrants(*record, FolderLevel::Above);
    EXPECT_EQ(target.empty(), c.targetAccepted);
    EXPECT_EQ(above.empty(), c.aboveAccepted);
    if (!c.targetAccepted) {
      bool named = false;
      for (const auto& grant : target) named = named || grant.sid == c.untrusted;
      EXPECT_TRUE(named) << c.untrusted;
    }
  }
}

TEST(FolderTrust, WhatEachRefusalGrants) {
  auto root = env::UntrustedGrants(*ParseSddl(kDriveRoot), FolderLevel::Target);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].sid, "S-1-5-11");
  EXPECT_TRUE(root[0].toContents);  // SDGXGWGR inherited only
  EXPECT_EQ(root[0].rights, env::kAddFile | env::kAddFolder | env::kDelete);
  EXPECT_FALSE(root[1].toContents);  // LC on the root itself
  EXPECT_EQ(root[1].rights, env::kAddFolder);

  auto owned = env::UntrustedGrants(*ParseSddl(kUserOwned), FolderLevel::Above);
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].sid, BOB);
  EXPECT_EQ(owned[0].rights, env::kWriteDac);
  EXPECT_EQ(env::DescribeRights(owned[0].rights), "change its permissions");
  EXPECT_EQ(env::DescribeSid("S-1-5-11"), "Authenticated Users (S-1-5-11)");
}

TEST(FolderTrust, TheSddlReader) {
  auto record = ParseSddl("O:S-1-5-21-1-2-3-500G:SYD:PAI(A;OICIIOID;0x1301bf;;;S-1-5-11)(D;NP;2032127;;;bu)");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->owner, "S-1-5-21-1-2-3-500");
  EXPECT_TRUE(record->hasDacl);
  ASSERT_EQ(record->dacl.size(), 2u);
  EXPECT_EQ(record->dacl[0].kind, env::AceRecord::Kind::Allow);
  EXPECT_EQ(record->dacl[0].flags, env::kObjectInherit | env::kContainerInherit |
                                       env::kInheritOnly | env::kInheritedAce);
  EXPECT_EQ(record->dacl[0].mask, 0x1301bfu);
  EXPECT_EQ(record->dacl[1].kind, env::AceRecord::Kind::Deny);
  EXPECT_EQ(record->dacl[1].mask, 0x1F01FFu);
  EXPECT_EQ(record->dacl[1].sid, "S-1-5-32-545");
  // A SACL after the DACL is skipped.
  auto labelled = ParseSddl("O:BAD:P(A;;FA;;;BA)S:(ML;OICI;NWNRNX;;;HI)");
  ASSERT_TRUE(labelled);
  EXPECT_EQ(labelled->dacl.size(), 1u);
  // Text it cannot read is refused, not guessed at.
  for (const char* bad : {"", "BA", "O:BAD:(A;;QQ;;;BU)", "O:BAD:(A;;FA;;;S-1-X)", "O:BAD:(A;;FA",
                          "O:BAD:(A;;FA;;)"})
    EXPECT_FALSE(ParseSddl(bad)) << bad;
}

LevelState Level(const std::string& path, const char* sddl) {
  LevelState level;
  level.path = path;
  level.exists = sddl != nullptr;
  if (sddl) level.security = ParseSddl(sddl);
  return level;
}

// Windows XP knows no OWNER RIGHTS: the owner keeps its implicit rights.
TEST(FolderTrust, OwnerRightsCountOnlyWhereTheSystemHonoursThem) {
  auto record = ParseSddl(kUserOwnedOwnerRightsRead);
  EXPECT_TRUE(env::UntrustedGrants(*record, FolderLevel::Target, {}, true).empty());
  auto xp = env::UntrustedGrants(*record, FolderLevel::Target, {}, false);
  ASSERT_EQ(xp.size(), 1u);
  EXPECT_EQ(xp[0].sid, BOB);
  EXPECT_EQ(xp[0].rights, env::kWriteDac);
  EXPECT_FALSE(env::JudgeLevels({Level("C:\\Q", kUserOwnedOwnerRightsRead)}, {}, false).accepted);
}

TEST(FolderTrust, TheChainOfFolders) {
  struct ChainCase {
    const char* what;
    std::vector<LevelState> levels;
    bool accepted;
    const char* fault;
  } cases[] = {
      {"made by the client in Program Files",
       {Level("C:\\Program Files\\Quorvex", kInstallationList),
        Level("C:\\Program Files", kProgramFiles), Level("C:\\", kDriveRoot)},
       true, ""},
      {"made by the client under C:\\",
       {Level("C:\\Quorvex", kInstallationList), Level("C:\\", kDriveRoot)}, true, ""},
      {"made with Explorer under C:\\",
       {Level("C:\\Install", kMadeUnderRoot), Level("C:\\", kDriveRoot)}, false, "C:\\Install"},
      {"made by the client in a folder made under C:\\",
       {Level("C:\\Tools\\Quorvex", kInstallationList), Level("C:\\Tools", kMadeUnderRoot),
        Level("C:\\", kDriveRoot)},
       false, "C:\\Tools"},
      {"in a profile",
       {Level("C:\\Users\\bob\\Quorvex", kInstallationList), Level("C:\\Users\\bob", kProfile),
        Level("C:\\Users", kProgramFiles), Level("C:\\", kDriveRoot)},
       false, "C:\\Users\\bob"},
      {"still to be made in Program Files",
       {Level("C:\\Program Files\\New", nullptr), Level("C:\\Program Files", kProgramFiles),
        Level("C:\\", kDriveRoot)},
       true, ""},
      {"still to be made under C:\\: anybody could make it first",
       {Level("C:\\New", nullptr), Level("C:\\", kDriveRoot)}, false, "C:\\"},
      {"the program in a trusted folder",
       {Level("C:\\Q\\Cadrelle\\Cadrelle.exe", kMadeInProgramFiles),
        Level("C:\\Q\\Cadrelle", kInstallationList), Level("C:\\Q", kInstallationList),
        Level("C:\\", kDriveRoot)},
       true, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    env::FolderVerdict verdict = env::JudgeLevels(c.levels);
    EXPECT_EQ(verdict.accepted, c.accepted) << verdict.reason;
    EXPECT_EQ(verdict.faultPath, c.fault);
    if (!c.accepted) {
      EXPECT_EQ(verdict.reason.find(c.fault), 0u) << verdict.reason;
    }
  }
}

TEST(FolderTrust, LinksUnreadableListsAndGapsAreRefused) {
  LevelState link = Level("C:\\Q", kInstallationList);
  link.isLink = true;
  EXPECT_FALSE(env::JudgeLevels({Level("C:\\Q\\x", kInstallationList), link,
                                 Level("C:\\", kDriveRoot)})
                   .accepted);
  LevelState unreadable = Level("C:\\Q", kInstallationList);
  unreadable.security.reset();
  unreadable.readError = 5;
  auto verdict = env::JudgeLevels({unreadable, Level("C:\\", kDriveRoot)});
  EXPECT_FALSE(verdict.accepted);
  EXPECT_NE(verdict.reason.find("#5"), std::string::npos);
  EXPECT_FALSE(env::JudgeLevels({Level("C:\\Q\\x", kInstallationList), Level("C:\\Q", nullptr),
                                 Level("C:\\", kDriveRoot)})
                   .accepted);
  EXPECT_FALSE(env::JudgeLevels({Level("C:\\Q", nullptr), Level("C:\\", nullptr)}).accepted);
}

// Whoever can already change the system folder gains nothing from an
// installation folder: on Windows 10 that is nobody, on XP the Power Users,
// under Wine its one user.
TEST(FolderTrust, TheSystemFolderSaysWhoOwnsTheSystemAlready) {
  auto windows10 = env::SystemEquivalents({Level("C:\\Windows\\System32", kProgramFiles),
                                           Level("C:\\Windows", kProgramFiles),
                                           Level("C:\\", kDriveRoot)});
  EXPECT_TRUE(windows10.empty());
  auto xp = env::SystemEquivalents({Level("C:\\WINDOWS\\system32", kXpSystem32),
                                    Level("C:\\WINDOWS", kXpSystem32), Level("C:\\", kDriveRoot)});
  EXPECT_EQ(xp, std::set<std::string>{"S-1-5-32-547"});
  auto wine = env::SystemEquivalents({Level("C:\\windows\\system32", kWineDefault),
                                      Level("C:\\windows", kWineDefault),
                                      Level("C:\\", kWineDefault)});
  EXPECT_EQ(wine, std::set<std::string>{"S-1-5-21-0-0-0-1000"});
  EXPECT_TRUE(env::JudgeLevels({Level("C:\\users\\root\\Temp\\x", kWineDefault),
                                Level("C:\\", kWineDefault)},
                               wine)
                  .accepted);
  // Users are not among them anywhere.
  EXPECT_FALSE(env::JudgeLevels({Level("C:\\Install", kMadeUnderRoot), Level("C:\\", kDriveRoot)},
                                xp)
                   .accepted);
}

}  // namespace
