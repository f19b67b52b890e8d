// Where the run's folders lie on each family of Windows, the access list
// every level gets, and the links that are never used.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>

#include "env/folders.h"
#include "env/level_judgement.h"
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
    levels.push_back(made.level);
  }
  // Each start asks the system for its levels first (the answer says who
  // made them) and for no folder made only to learn an owner.
  // (qvx1 is asked for again by the second: the answer, not a look, says
  // it is taken.)
  EXPECT_EQ(levels, (std::vector<std::string>{own, own + "\\DUVERUR", first, own,
                                              own + "\\DUVERUR", first, second, own}));
  EXPECT_NE(testing_support::PrivateDacl().find("D:P("), std::string::npos);
  EXPECT_EQ(testing_support::FolderNames(common_.Path()), std::vector<std::string>{"QvxDrevon"});
  EXPECT_TRUE(testing_support::IsEmptyFolder(tmp_.Path()));
}

// Users may make folders below the common data folder and own them. Here
// the levels are another account's: Wine reports the user as every file's
// owner, and the user is not among the owners given. A level another
// account made is moved aside, whatever it holds, and made afresh: no user
// keeps the client from its folder, and nothing of theirs is used.
TEST_F(PrivateFolder, ALevelAnotherAccountMadeIsMovedAsideAndMadeAfresh) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  const std::string own = testing_support::PrivateFolderIn(common_.Path());
  ASSERT_TRUE(win32::CreateFolder(own + "\\DUVERUR\\qvx1").ok);
  ASSERT_TRUE(testing_support::WriteFileBytes(own + "\\quorvex.log", "planted\r\n"));
  ASSERT_TRUE(testing_support::WriteFileBytes(own + "\\DUVERUR\\qvx1\\setup.exe", "MZ"));
  {
    env::RunFolders folders = env::ChooseRunFolders(env::FolderRule::Private, env::ElevatedOwners());
    ASSERT_TRUE(env::TakeWorkFoldersParent(folders, env::ElevatedOwners()));
    EXPECT_EQ(folders.logFolder, own + "\\");
    EXPECT_EQ(folders.workFoldersParent, own + "\\DUVERUR");
    EXPECT_EQ(testing_support::FolderNames(own), std::vector<std::string>{"DUVERUR"});
    EXPECT_TRUE(testing_support::IsEmptyFolder(own + "\\DUVERUR"));
    ASSERT_EQ(folders.notes.size(), 1u);  // DUVERUR was made by this start
    EXPECT_EQ(folders.notes[0].first, own);
    EXPECT_NE(folders.notes[0].second.find("moved to " + own + ".aside-"), std::string::npos)
        << folders.notes[0].second;
  }
  // Everything it held went with it, untouched.
  std::vector<std::string> names = testing_support::FolderNames(common_.Path()).value_or(std::vector<std::string>{});
  ASSERT_EQ(names.size(), 2u);
  const std::string aside = common_.Path(names[0] == "QvxDrevon" ? names[1] : names[0]);
  EXPECT_EQ(testing_support::ReadFileBytes(aside + "\\quorvex.log"), "planted\r\n");
  EXPECT_EQ(testing_support::ReadFileBytes(aside + "\\DUVERUR\\qvx1\\setup.exe"), "MZ");
}

// With the owners the system gives only itself and administrators (here
// Wine's one owner, the Windows folder's), an earlier start's levels are
// taken, their lists put back, and nothing in them is moved.
TEST_F(PrivateFolder, AnEarlierStartsLevelsAreTaken) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  const std::string own = testing_support::PrivateFolderIn(common_.Path());
  ASSERT_TRUE(win32::CreateFolder(own + "\\DUVERUR").ok);
  ASSERT_TRUE(testing_support::WriteFileBytes(own + "\\quorvex.log", "earlier\r\n"));
  env::RunFolders folders = env::ChooseRunFolders(env::FolderRule::Private);
  ASSERT_TRUE(env::TakeWorkFoldersParent(folders));
  EXPECT_TRUE(folders.notes.empty());
  EXPECT_EQ(folders.logFolder, own + "\\");
  EXPECT_EQ(testing_support::ReadFileBytes(own + "\\quorvex.log"), "earlier\r\n");
  EXPECT_EQ(testing_support::FolderNames(common_.Path()), std::vector<std::string>{"QvxDrevon"});
}

// Held for the start: nobody can rename a level, or put a link in its place,
// while the client works below it.
TEST_F(PrivateFolder, TheLevelsAreHeldAgainstRenamingWhileTheStartLasts) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  const std::string own = testing_support::PrivateFolderIn(common_.Path());
  {
    env::RunFolders folders = env::ChooseRunFolders(env::FolderRule::Private);
    ASSERT_TRUE(env::TakeWorkFoldersParent(folders));
    for (const std::string& level : {own, own + "\\DUVERUR"}) {
      EXPECT_FALSE(::MoveFileExA(level.c_str(), (level + ".moved").c_str(), 0)) << level;
      EXPECT_TRUE(win32::IsFolder(level));
    }
  }
  EXPECT_TRUE(::MoveFileExA(own.c_str(), (own + ".moved").c_str(), 0)) << "let go at the end";
}

// Without the private list no level is made: it would get its parent's.
TEST_F(PrivateFolder, ALevelIsNotMadeWithoutThePrivateList) {
  testing_support::CommonDataFolderGuard redirected(common_.Path());
  const std::string own = testing_support::PrivateFolderIn(common_.Path());
  win32::FolderSecurity refused("D:P(A;OICI;FA;;;nobody)");
  ASSERT_FALSE(refused.Built());
  env::PrivateLevel level = env::MakePrivateLevel(own, env::TrustedOwners(), refused);
  EXPECT_FALSE(level.ok);
  EXPECT_FALSE(win32::PathExists(own));
  EXPECT_TRUE(testing_support::IsEmptyFolder(common_.Path()));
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

// Another program swaps a folder of an old work folder for one holding a
// link between the sweep's listing and its deletions (a standard user who
// made the tree first could, while the client waits on an oplock). The
// sweep holds every folder it listed: the swap fails, and nothing the link
// points to is removed.
TEST(OldWorkFolders, AFolderSwappedForALinkAfterTheListingIsNeverFollowed) {
  const std::string work = Links("swap\\DUVERUR\\qvx1");
  ASSERT_EQ(testing_support::ReadFileBytes(Links("elsewhere-swap\\readme.txt")), "p\n");
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  bool swapped = false;
  const int removed = env::RemoveOldWorkFolders(Links("swap\\DUVERUR"), now, [&] {
    swapped = ::MoveFileExA((work + "\\Install_").c_str(), Links("swap\\aside").c_str(), 0) &&
              ::MoveFileExA(Links("swap\\prepared").c_str(), (work + "\\Install_").c_str(), 0);
  });
  EXPECT_FALSE(swapped) << "the listed folders are held";
  EXPECT_EQ(testing_support::ReadFileBytes(Links("elsewhere-swap\\readme.txt")), "p\n");
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(win32::PathExists(work));
}

}  // namespace
