// The access lists the client gives the folders it makes, read back from the
// descriptors themselves: Wine neither stores nor enforces a folder's list,
// so what a test can hold the client to is what it builds and passes.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "win32/handles.h"
#include "win32/security.h"

namespace {

using win32::FolderAccess;

// Rights that change a folder or what lies in it.
constexpr ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                 FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(sid, &text)) return "?";
  std::string result = text;
  ::LocalFree(text);
  return result;
}

std::string CurrentUserSid() {
  win32::KernelHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return "?";
  char buffer[256];
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return "?";
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

struct Entry {
  std::string sid;
  ACCESS_MASK mask;
  BYTE flags;
};

std::vector<Entry> AllowedEntries(PSECURITY_DESCRIPTOR descriptor, bool& protectedList,
                                  bool& onlyAllowed) {
  std::vector<Entry> entries;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  protectedList = ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                  (control & SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  onlyAllowed = true;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
    return entries;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) continue;
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      onlyAllowed = false;
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    entries.push_back({SidText(&allowed->SidStart), allowed->Mask, header->AceFlags});
  }
  return entries;
}

// Checks a descriptor of the kind: who may write, who may read, protection.
void ExpectFolderList(PSECURITY_DESCRIPTOR descriptor, FolderAccess access) {
  bool protectedList = false, onlyAllowed = false;
  std::vector<Entry> entries = AllowedEntries(descriptor, protectedList, onlyAllowed);
  EXPECT_TRUE(protectedList) << "the parent's entries must not be inherited";
  EXPECT_TRUE(onlyAllowed);
  const std::string user = CurrentUserSid();
  bool system = false, administrators = false, users = false;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.sid);
    EXPECT_EQ(entry.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
        << "every file and folder below gets the entry";
    if (entry.sid == "S-1-5-18") system = (entry.mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
    else if (entry.sid == "S-1-5-32-544") administrators = (entry.mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
    else if (entry.sid == "S-1-5-32-545") {
      users = true;
      EXPECT_EQ(entry.mask & kWriting, 0u) << "Users may read and run, never write";
      EXPECT_EQ(access, FolderAccess::Installation) << "no entry for Users in a private folder";
    } else {
      ADD_FAILURE() << "an entry for " << entry.sid
                    << (entry.sid == user ? " (the user)" : "") << ": only SYSTEM, Administrators"
                    << (access == FolderAccess::Installation ? " and Users" : "") << " belong";
    }
  }
  EXPECT_TRUE(system);
  EXPECT_TRUE(administrators);
  EXPECT_EQ(users, access == FolderAccess::Installation);
}

TEST(FolderSecurity, TheTextsDescribeProtectedLists) {
  struct Case {
    FolderAccess access;
    bool label;
  } cases[] = {{FolderAccess::Private, false},
               {FolderAccess::Private, true},
               {FolderAccess::Installation, false},
               {FolderAccess::Installation, true}};
  for (const Case& c : cases) {
    const std::string sddl = win32::FolderSddl(c.access, c.label);
    SCOPED_TRACE(sddl);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                       &descriptor, nullptr))
        << ::GetLastError();
    win32::LocalMem owner(descriptor);
    ExpectFolderList(descriptor, c.access);
    // The label keeps processes without elevation out of the private folder
    // only; an installation must stay readable to them.
    EXPECT_EQ(sddl.find("(ML;") != std::string::npos, c.label && c.access == FolderAccess::Private);
  }
}

TEST(FolderSecurity, TheDescriptorHandedToTheSystemIsTheProtectedOne) {
  for (FolderAccess access : {FolderAccess::Private, FolderAccess::Installation}) {
    win32::FolderSecurity security(access);
    ASSERT_NE(security.Attributes(), nullptr);
    EXPECT_EQ(security.Attributes()->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_EQ(security.Attributes()->lpSecurityDescriptor, security.Descriptor());
    EXPECT_FALSE(security.Attributes()->bInheritHandle);
    ExpectFolderList(security.Descriptor(), access);
  }
}

}  // namespace

namespace {

std::string OwnerText(PSECURITY_DESCRIPTOR descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return "";
  return SidText(owner);
}

// Both kinds of folder name their owner: where an administrator's new files
// would belong to that administrator's own account, a second administrator
// or the schedule's account would otherwise not find the folder theirs, and
// the installation folder check would refuse it.
TEST(FolderSecurity, TheFoldersBelongToAdministrators) {
  struct Case {
    FolderAccess access;
    const char* owner;
  } cases[] = {{FolderAccess::Private, "S-1-5-32-544"},
               {FolderAccess::Installation, "S-1-5-32-544"}};
  for (const Case& c : cases) {
    for (bool label : {false, true}) {
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
          win32::FolderSddl(c.access, label).c_str(), SDDL_REVISION_1, &descriptor, nullptr));
      win32::LocalMem held(descriptor);
      EXPECT_EQ(OwnerText(descriptor), c.owner) << win32::FolderSddl(c.access, label);
    }
  }
}

// A descriptor that cannot be built gives no attributes: the private
// folder's maker then makes nothing (see PrivateFolder tests).
TEST(FolderSecurity, ADescriptorTheSystemRefusesIsNotBuilt) {
  win32::FolderSecurity refused("D:P(A;OICI;FA;;;nobody)");
  EXPECT_FALSE(refused.Built());
  EXPECT_EQ(refused.Attributes(), nullptr);
  win32::FolderSecurity built(win32::FolderAccess::Private);
  EXPECT_TRUE(built.Built());
}

// The event log: error boxes send users to it, so Users may read it and
// nothing more; its list is its own, not the private folder's.
TEST(LogFileSecurity, UsersMayReadTheLogAndNothingMore) {
  for (bool label : {false, true}) {
    const std::string sddl = win32::LogFileSddl(label);
    SCOPED_TRACE(sddl);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    win32::LocalMem held(descriptor);
    EXPECT_EQ(OwnerText(descriptor), "S-1-5-32-544");
    bool protectedList = false, onlyAllowed = false;
    std::vector<Entry> entries = AllowedEntries(descriptor, protectedList, onlyAllowed);
    EXPECT_TRUE(protectedList) << "nothing of the private folder's list";
    EXPECT_TRUE(onlyAllowed);
    ASSERT_EQ(entries.size(), 3u);
    for (const Entry& entry : entries) {
      SCOPED_TRACE(entry.sid);
      EXPECT_EQ(entry.flags, 0) << "a file passes nothing on";
      if (entry.sid == "S-1-5-32-545") {
        EXPECT_EQ(entry.mask & kWriting, 0u);
        EXPECT_EQ(entry.mask & FILE_GENERIC_READ, FILE_GENERIC_READ);
      } else {
        EXPECT_TRUE(entry.sid == "S-1-5-18" || entry.sid == "S-1-5-32-544");
        EXPECT_EQ(entry.mask & FILE_ALL_ACCESS, FILE_ALL_ACCESS);
      }
    }
    // Its own label, protected, so that the folder's no-read-up label is
    // not inherited: medium integrity may read, not write.
    // (Wine's reader drops the protection bit of a label list: the text.)
    EXPECT_EQ(sddl.find("S:P(") != std::string::npos, label);
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted));
    EXPECT_EQ(present && sacl, label);
    if (label && sacl) {
      ASSERT_EQ(sacl->AceCount, 1);
      void* ace = nullptr;
      ASSERT_TRUE(::GetAce(sacl, 0, &ace));
      auto* header = static_cast<ACE_HEADER*>(ace);
      EXPECT_EQ(header->AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
      auto* mandatory = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
      EXPECT_EQ(mandatory->Mask, static_cast<ACCESS_MASK>(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP));
      EXPECT_EQ(SidText(&mandatory->SidStart), "S-1-16-12288");  // high
    }
  }
}

TEST(FolderSecurity, APutBackSetsOwnerProtectedListAndLabel) {
  struct Case {
    bool label;
    SECURITY_INFORMATION expected;
  } cases[] = {
      {false, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                  PROTECTED_DACL_SECURITY_INFORMATION},
      {true, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                 PROTECTED_DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::PutBackInformation(c.label), c.expected) << c.label;
}

// Wine's process is an administrator's (its token holds Administrators).
TEST(Administrator, WinesProcessIsOne) { EXPECT_TRUE(win32::IsAdministrator()); }

}  // namespace
