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
