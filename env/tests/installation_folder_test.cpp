// The installation folder check on this system: the levels of a path, the
// lists read from the system in the form the judge reads, and the decision
// with the system folder's owners counted as trusted.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "env/installation_folder.h"
#include "testing/folder_security_double.h"
#include "testing/scratch.h"
#include "win32/handles.h"
#include "win32/security.h"

namespace {

TEST(InstallationFolder, TheLevelsOfAPath) {
  struct Case {
    const char* path;
    std::vector<std::string> levels;
  } cases[] = {
      {"C:\\Program Files\\Quorvex\\", {"C:\\Program Files\\Quorvex", "C:\\Program Files", "C:\\"}},
      {"C:\\a\\b.exe", {"C:\\a\\b.exe", "C:\\a", "C:\\"}},
      {"C:\\a\\\\", {"C:\\a", "C:\\"}},
      {"C:\\", {"C:\\"}},
      {"\\\\server\\share\\q\\r", {"\\\\server\\share\\q\\r", "\\\\server\\share\\q", "\\\\server\\share\\"}},
      {"relative\\q", {}},
      {"C:q", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(env::PathLevels(c.path), c.levels) << c.path;
}

TEST(InstallationFolder, InsideAFolder) {
  EXPECT_TRUE(env::IsInsideFolder("C:\\Q\\Install\\setup.exe", "c:\\q"));
  EXPECT_TRUE(env::IsInsideFolder("C:\\Q\\Install\\setup.exe", "C:\\Q\\"));
  EXPECT_TRUE(env::IsInsideFolder("C:\\Q", "C:\\Q"));
  EXPECT_FALSE(env::IsInsideFolder("C:\\Quorvex\\setup.exe", "C:\\Q"));
  EXPECT_FALSE(env::IsInsideFolder("C:\\Q\\setup.exe", ""));
}

// What the system gives as text is what the judge reads: each list of the
// table made into a descriptor by the system and turned back into text by
// it reads as the same entries. (Not a missing DACL: Wine writes it as an
// empty one, "D:", where Windows writes "D:NO_ACCESS_CONTROL"; the reader
// takes a missing DACL from the descriptor itself.)
TEST(InstallationFolder, TheSystemsTextReadsAsTheListItCameFrom) {
  for (const char* sddl :
       {testing_support::kTrustedSddl, testing_support::kUnsafeSddl,
        "O:S-1-5-21-1-2-3-1001D:P(A;;FR;;;S-1-3-4)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;S-1-3-1)",
        "O:BAD:P(D;OICI;FA;;;BU)(A;;0x1301bf;;;AU)(A;;LC;;;AU)"}) {
    SCOPED_TRACE(sddl);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    win32::LocalMem held(descriptor);
    char* text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorA(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &text, nullptr));
    win32::LocalMem heldText(text);
    auto original = env::ParseSddl(sddl);
    auto system = env::ParseSddl(text);
    ASSERT_TRUE(original && system) << text;
    EXPECT_EQ(system->owner, original->owner) << text;
    EXPECT_EQ(system->hasDacl, original->hasDacl) << text;
    ASSERT_EQ(system->dacl.size(), original->dacl.size()) << text;
    for (size_t i = 0; i < system->dacl.size(); ++i) {
      EXPECT_EQ(system->dacl[i].kind, original->dacl[i].kind) << text;
      EXPECT_EQ(system->dacl[i].flags, original->dacl[i].flags) << text;
      EXPECT_EQ(system->dacl[i].mask, original->dacl[i].mask) << text;
      EXPECT_EQ(system->dacl[i].sid, original->dacl[i].sid) << text;
    }
  }
}

// Wine keeps no lists and reports its one user as every file's owner, the
// system folder's too: that user owns the system already, and a folder of
// Wine's is accepted. (On Windows nobody but SYSTEM, Administrators and
// TrustedInstaller may change System32.)
TEST(InstallationFolder, UnderWineTheSystemFoldersOwnerIsTrusted) {
  const env::FolderSecuritySource& system = env::SystemFolderSecurity();
  env::LevelState level = system.Read(system.SystemFolder());
  ASSERT_TRUE(level.exists);
  EXPECT_FALSE(level.isLink);
  ASSERT_TRUE(level.security) << level.readError;
  EXPECT_FALSE(level.security->owner.empty());

  testing_support::ScratchFolder scratch;
  const std::string folder = scratch.Path("Quorvex");
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  env::FolderVerdict verdict = env::CheckInstallationPath(folder);
  EXPECT_TRUE(verdict.accepted) << verdict.reason;
  EXPECT_TRUE(env::CheckInstallationPath(folder + "\\missing\\setup.exe").accepted);
  EXPECT_FALSE(env::CheckInstallationPath("relative\\folder").accepted);
}

TEST(InstallationFolder, ALinkOnTheWayIsRefused) {
  const char* build = std::getenv("QV_BUILD");
  if (!build) GTEST_SKIP() << "QV_BUILD not set";
  const std::string link = testing_support::WinePath(build) + "\\trust-links\\link";
  env::LevelState level = env::SystemFolderSecurity().Read(link + "\\");
  if (!level.exists) GTEST_SKIP() << "no link made before the run: " << link;
  EXPECT_TRUE(level.isLink);
  EXPECT_FALSE(env::CheckInstallationPath(link + "\\Quorvex").accepted);
}

TEST(InstallationFolder, TheDecisionOnTheListsASourceGives) {
  testing_support::ScratchFolder scratch;
  const std::string folder = scratch.Path("Quorvex");
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  testing_support::FakeFolderSecurity lists;
  EXPECT_TRUE(env::CheckInstallationPath(folder, lists).accepted);
  EXPECT_TRUE(lists.WasRead(folder));
  EXPECT_TRUE(lists.WasRead(folder.substr(0, 3)));
  lists.Set(folder, testing_support::kUnsafeSddl);
  env::FolderVerdict verdict = env::CheckInstallationPath(folder + "\\", lists);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.faultPath, folder);
  EXPECT_NE(verdict.reason.find("Authenticated Users (S-1-5-11) may write or add files"),
            std::string::npos)
      << verdict.reason;
}

}  // namespace

namespace {

// What the client gives the folders it makes is what the check accepts:
// the installation list, and Administrators as owner whoever makes it.
TEST(InstallationFolder, TheFoldersTheClientMakesPassTheCheck) {
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  ASSERT_TRUE(security.Attributes());
  char* text = nullptr;
  ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorA(
      security.Attributes()->lpSecurityDescriptor, SDDL_REVISION_1,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr));
  win32::LocalMem held(text);
  auto record = env::ParseSddl(text);
  ASSERT_TRUE(record) << text;
  EXPECT_EQ(record->owner, env::kAdministratorsSid) << text;
  EXPECT_TRUE(env::UntrustedGrants(*record, env::FolderLevel::Target).empty()) << text;
}

}  // namespace
