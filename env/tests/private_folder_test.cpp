// Where the run's folders lie on each family of Windows, the access list
// every level gets, and the links that are never used.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>

#include "env/folders.h"
#include "env/path_text.h"
#include "env/reparse_points.h"
#include "env/tests/env_guard.h"
#include "env/tests/machine_value.h"
#include "env/work_folder_sweep.h"
#include "testing/common_data.h"
#include "testing/folder_trace.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/security.h"

namespace {

using testing_support::ScratchFolder;

std::string SystemCommonData() {
  char buffer[MAX_PATH] = "";
  ::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

// The links that env/tests/private_links.sh made.
std::string Links(const std::string& relative) {
  return testing_support::WinePath(std::getenv("QV_BUILD")) + "\\env-links\\" + relative;
}

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // TMP is somewhere else entirely: the rule of later Windows ignores it.
    ProcessStateGuard::Set("TMP", tmp_.Path());
    ProcessStateGuard::Set("TEMP", tmp_.Path());
  }
  ProcessStateGuard guard_;
  ScratchFolder tmp_, common_;
};

// Wine reports Windows NT 6.1: the client's folder below the system's own
// common application data folder, with the private access list.
TEST_F(PrivateFolder, OnLaterWindowsNtTheRunsFoldersLieInTheSystemsCommonDataFolder) {
  ASSERT_EQ(env::RunFolderRule(), env::FolderRule::Private);
  const std::string own = SystemCommonData() + "\\QvxDrevon";
  testing_support::FolderCreationTrace trace;
  EXPECT_EQ(env::ChooseLogFolder(), own + "\\");
  EXPECT_EQ(env::WorkFoldersParent(), own + "\\DUVERUR");
  std::string folder;
  ASSERT_TRUE(env::MakeWorkFolder(folder));
  EXPECT_EQ(win32::FolderOf(folder), own + "\\DUVERUR");
  EXPECT_EQ(folder.rfind(own + "\\DUVERUR\\qvx", 0), 0u) << folder;
  EXPECT_TRUE(win32::IsFolder(folder));
  ::RemoveDirectoryA(folder.c_str());
  // Earlier starts may have made the levels above; the run's own folder is
  // always this one's.
  ASSERT_FALSE(trace.Created().empty());
  EXPECT_EQ(trace.Created().back().level, folder);
  for (const auto& made : trace.Created())
    EXPECT_EQ(made.dacl, testing_support::PrivateDacl()) << made.level;
  EXPECT_TRUE(testing_support::IsEmptyFolder(tmp_.Path()));
}

TEST_F(PrivateFolder, EveryLevelBelowTheSystemsFolderIsMadeWithThePrivateAccessList) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  const std::string own = testing_support::PrivateFolderIn(common_.Path());
  testing_support::FolderCreationTrace trace;
  std::string first, second;
  ASSERT_TRUE(env::MakeWorkFolder(first));
  ASSERT_TRUE(env::MakeWorkFolder(second));
  EXPECT_EQ(first, own + "\\DUVERUR\\qvx1");
  EXPECT_EQ(second, own + "\\DUVERUR\\qvx2");
  EXPECT_EQ(env::ChooseLogFolder(), own + "\\");
  std::vector<std::string> levels;
  for (const auto& made : trace.Created()) {
    EXPECT_EQ(made.dacl, testing_support::PrivateDacl()) << made.level;
    // The folders made only to learn their owner are gone again.
    if (made.level.find(".owner-") != std::string::npos) {
      EXPECT_FALSE(win32::IsFolder(made.level)) << made.level;
      continue;
    }
    levels.push_back(made.level);
  }
  // Asked for once each: the levels above are taken as the first call made them.
  EXPECT_EQ(levels, (std::vector<std::string>{own, own + "\\DUVERUR", first, second}));
  EXPECT_NE(testing_support::PrivateDacl().find("D:P("), std::string::npos);
  EXPECT_TRUE(testing_support::IsEmptyFolder(tmp_.Path()));
}

// Users may make folders below the common data folder and own them: a
// client folder that was there before is taken only when the elevated side
// made it. Wine reports one owner for every file, so the owners here are
// the test's: "made now" is what this process's new folders report.
TEST_F(PrivateFolder, AClientFolderOfAnotherOwnerIsNeverTaken) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  const std::string own = testing_support::PrivateFolderIn(common_.Path());
  const std::string user = "S-1-5-21-1-2-3-1001", admins = "S-1-5-32-544";
  struct Case {
    std::string ownerThere, ownerMadeNow;
    bool taken;
  } cases[] = {
      {admins, admins, true},
      {"S-1-5-18", admins, true},   // SYSTEM
      {user, admins, false},        // an unelevated program made it first
      {user, user, true},           // a system whose folders all report one owner
      {"", admins, false},          // the owner cannot be read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerThere + " / " + c.ownerMadeNow);
    ASSERT_TRUE(::CreateDirectoryA(own.c_str(), nullptr) || win32::IsFolder(own));
    win32::SetOwnerLookupForTests([&](const std::string& path) {
      return path == own ? c.ownerThere : c.ownerMadeNow;
    });
    std::string folder;
    const bool made = env::MakeWorkFolder(folder);
    const std::string logs = env::ChooseLogFolder();
    win32::SetOwnerLookupForTests(nullptr);
    EXPECT_EQ(made, c.taken);
    EXPECT_EQ(logs, c.taken ? own + "\\" : "");
    if (!c.taken) {
      EXPECT_TRUE(testing_support::IsEmptyFolder(own)) << "nothing written in it";
    }
    testing_support::RemoveTree(own);
  }
  EXPECT_TRUE(testing_support::IsEmptyFolder(common_.Path()))
      << "no folder made to learn an owner is left";
}

// The older TMP rule stays for the systems without the common
// data folder's protection.
TEST_F(PrivateFolder, WindowsNinetyFiveAndNtFourKeepTheTmpRule) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  MachineValue versionNumber(kWindowsKey, "VersionNumber");
  MachineValue currentVersion(kNtKey, "CurrentVersion");
  struct Case {
    std::optional<std::string> versionNumber, currentVersion;
    env::FolderRule expected;
  } cases[] = {
      {"4.10.2222", "4.0", env::FolderRule::Temp},
      {std::nullopt, "4.0", env::FolderRule::Temp},
      {std::nullopt, "5.0", env::FolderRule::Private},
      {std::nullopt, "10.0", env::FolderRule::Private},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currentVersion.value_or("-") + " " + c.versionNumber.value_or("-"));
    versionNumber.Set(c.versionNumber);
    currentVersion.Set(c.currentVersion);
    EXPECT_EQ(env::RunFolderRule(), c.expected);
    const std::string tmpLogs = env::ToUpper(tmp_.Path()) + "\\";
    const std::string expected = c.expected == env::FolderRule::Temp
                                     ? tmpLogs
                                     : testing_support::PrivateFolderIn(common_.Path()) + "\\";
    EXPECT_EQ(env::ChooseLogFolder(), expected);
    EXPECT_EQ(env::WorkFoldersParent(), expected + "DUVERUR");
  }
}

// A level of the client's own that is a junction (here Wine's link) would
// send every write of the run elsewhere: no logs and no work folder there.
TEST_F(PrivateFolder, ALinkOnTheWayIsNeverUsed) {
  struct Case {
    const char* common;
    const char* elsewhere;
    bool logFolder;
  } cases[] = {{"linked-top", "elsewhere-top", false},
               {"linked-parent", "elsewhere-parent", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.common);
    ASSERT_TRUE(win32::IsFolder(Links(c.elsewhere)));
    testing_support::CommonDataFolderGuard redirected(Links(c.common));
    EXPECT_EQ(env::ChooseLogFolder().empty(), !c.logFolder);
    std::string folder = "unchanged";
    EXPECT_FALSE(env::MakeWorkFolder(folder));
    EXPECT_EQ(folder, "unchanged");
    EXPECT_TRUE(testing_support::IsEmptyFolder(Links(c.elsewhere)));
  }
}

TEST(ReparsePoints, AreFoundWithoutBeingFollowed) {
  const std::string work = Links("work\\qvx1");
  EXPECT_TRUE(env::IsReparsePoint(work + "\\Install_"));
  EXPECT_TRUE(env::IsReparsePoint(work + "\\Install_\\"));  // the link, not its target
  EXPECT_FALSE(env::IsReparsePoint(work + "\\install"));
  EXPECT_FALSE(env::IsReparsePoint(work + "\\missing"));
  struct Case {
    const char* relative;
    std::optional<std::string> found;
  } cases[] = {
      {"Install_\\a.dll", work + "\\Install_"},
      {"Install_\\ENGLISH\\readme.txt", work + "\\Install_"},
      {"install\\ENGLISH\\readme.txt", std::nullopt},
      {"versions.ini", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(env::FindReparseLevel(work + "\\", c.relative), c.found) << c.relative;
  EXPECT_EQ(env::FindReparsePoint(work + "\\"), work + "\\Install_");
  EXPECT_EQ(env::FindReparsePoint(work + "\\install"), std::nullopt);
  EXPECT_EQ(env::FindReparseLevel(work + "\\Install_", "a.dll"), work + "\\Install_");
}

// An old work folder holding a link loses the link at most: what the link
// points to is not the run's to remove.
TEST(OldWorkFolders, ALinkInsideIsNeverFollowed) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  env::RemoveOldWorkFolders(Links("sweep\\DUVERUR"), now);
  EXPECT_EQ(testing_support::ReadFileBytes(Links("elsewhere-sweep\\precious.txt")), "p\n");
}

}  // namespace
