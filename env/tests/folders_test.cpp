#include "env/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "env/path_text.h"
#include "env/tests/env_guard.h"
#include "testing/code_page.h"
#include "testing/folder_trace.h"
#include "testing/long_path.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using testing_support::ScratchFolder;

// The rule of Windows 95/98 and NT 4.0: the work folders below TMP.
constexpr env::FolderRule kTemp = env::FolderRule::Temp;

std::string WindowsTemp() {
  char buffer[MAX_PATH];
  DWORD n = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  return env::AddTrailingBackslash(std::string(buffer, n)) + "TEMP";
}

class Folders : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  ScratchFolder elsewhere_;  // a current folder that is not the temp folder
  // Last, so it restores the current folder before the scratch folders go.
  ProcessStateGuard guard_;

  void UseTemp(const std::optional<std::string>& tmp, const std::optional<std::string>& temp) {
    ProcessStateGuard::Set("TMP", tmp);
    ProcessStateGuard::Set("TEMP", temp);
  }
};

TEST_F(Folders, MakeFolderTreeCreatesEveryLevel) {
  std::string target = scratch_.Path("a\\b/c");
  env::FolderTree tree = env::MakeFolderTree(target);
  EXPECT_FALSE(tree.failed);
  EXPECT_EQ(tree.path, scratch_.Path("a\\b\\c\\"));
  EXPECT_TRUE(win32::IsFolder(scratch_.Path("a\\b\\c")));
  // Existing levels are walked again without failure.
  EXPECT_FALSE(env::MakeFolderTree(target).failed);
}

TEST_F(Folders, AFileInTheWayFailsTheTree) {
  ASSERT_TRUE(testing_support::WriteFileBytes(scratch_.Path("f"), "x"));
  env::FolderTree tree = env::MakeFolderTree(scratch_.Path("f\\g\\h"));
  EXPECT_TRUE(tree.failed);
  EXPECT_EQ(tree.path, scratch_.Path("f\\"));
  EXPECT_FALSE(win32::PathExists(scratch_.Path("f\\g")));
  EXPECT_FALSE(env::EnsureFolder(scratch_.Path("f")));
  EXPECT_TRUE(env::EnsureFolder(scratch_.Path("new\\deeper")));
}

TEST_F(Folders, DriveLessPathGoesOnTheWindowsDrive) {
  // The scratch folder without its drive letter and colon.
  std::string driveLess = scratch_.Path("dl").substr(2);
  env::FolderTree tree = env::MakeFolderTree(driveLess);
  EXPECT_FALSE(tree.failed);
  EXPECT_TRUE(win32::IsFolder(scratch_.Path("dl")));
  EXPECT_EQ(tree.path.substr(0, 2), WindowsTemp().substr(0, 2));
}

// The log folder follows the work folders' rule.
TEST_F(Folders, TheTempRulePlacesTheLogsByTmp) {
  std::string tmp = scratch_.Path("tmp");
  ASSERT_TRUE(::CreateDirectoryA(tmp.c_str(), nullptr));
  UseTemp(tmp, std::nullopt);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  EXPECT_EQ(env::ChooseLogFolder(kTemp), env::ToUpper(tmp) + "\\");
  EXPECT_EQ(env::WorkFoldersParent(kTemp), env::ToUpper(tmp) + "\\DUVERUR");
}

TEST_F(Folders, TempAndLogFolderFollowTmpInUpperCase) {
  std::string tmp = scratch_.Path("tmp");
  ASSERT_TRUE(::CreateDirectoryA(tmp.c_str(), nullptr));
  UseTemp(tmp, std::nullopt);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  EXPECT_EQ(env::ChooseTempFolder(), env::ToUpper(tmp));
  EXPECT_EQ(env::ChooseTempLogFolder(), env::ToUpper(tmp) + "\\");
}

TEST_F(Folders, TempFallsBackToTempVariable) {
  std::string temp = scratch_.Path("temp2");
  ASSERT_TRUE(::CreateDirectoryA(temp.c_str(), nullptr));
  UseTemp(std::nullopt, temp);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  EXPECT_EQ(env::ChooseTempFolder(), env::ToUpper(temp));
  EXPECT_EQ(env::ChooseTempLogFolder(), env::ToUpper(temp) + "\\");
}

TEST_F(Folders, MissingTempFolderIsCreatedButLogFolderIsNot) {
  std::string tmp = scratch_.Path("made\\here");
  UseTemp(tmp, std::nullopt);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  EXPECT_EQ(env::ChooseTempLogFolder(), env::ToUpper(tmp) + "\\");
  EXPECT_FALSE(win32::PathExists(tmp));
  // Created by the tree walk, so in its normalised form with a final "\".
  EXPECT_EQ(env::ToUpper(env::ChooseTempFolder()), env::ToUpper(tmp) + "\\");
  EXPECT_TRUE(win32::IsFolder(tmp));
}

TEST_F(Folders, TempFolderEqualToTheCurrentFolderIsNotUsed) {
  std::string tmp = scratch_.Path("cwd");
  ASSERT_TRUE(::CreateDirectoryA(tmp.c_str(), nullptr));
  UseTemp(tmp, std::nullopt);
  ::SetCurrentDirectoryA(tmp.c_str());
  EXPECT_EQ(env::ToUpper(env::ChooseTempFolder()), env::ToUpper(WindowsTemp()));
  // The log rule compares the temp path with its "\" to the current folder
  // without one: they differ, so the temp folder is used.
  EXPECT_EQ(env::ChooseTempLogFolder(), env::ToUpper(tmp) + "\\");
}

TEST_F(Folders, WithoutTmpAndTempTheWindowsTempFolderIsUsed) {
  UseTemp(std::nullopt, std::nullopt);
  EXPECT_EQ(env::ChooseTempFolder(), WindowsTemp());
  EXPECT_EQ(env::ChooseTempLogFolder(), WindowsTemp() + "\\");
  EXPECT_TRUE(win32::IsFolder(WindowsTemp()));
}

TEST_F(Folders, WorkFoldersAreNumberedAndNeverReused) {
  UseTemp(scratch_.Path(), std::nullopt);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  std::string base = env::ToUpper(scratch_.Path()) + "\\DUVERUR\\qvx";

  std::string first, second, third;
  ASSERT_TRUE(env::MakeWorkFolder(first, kTemp));
  EXPECT_EQ(first, base + "1");
  EXPECT_TRUE(win32::IsFolder(first));
  ASSERT_TRUE(env::MakeWorkFolder(second, kTemp));
  EXPECT_EQ(second, base + "2");
  // A file with the next name takes that number too.
  ASSERT_TRUE(testing_support::WriteFileBytes(base + "3", "x"));
  ASSERT_TRUE(env::MakeWorkFolder(third, kTemp));
  EXPECT_EQ(third, base + "4");
}

// A work folder that another program makes between the client's look and
// its creation is that program's: the client takes the next number.
TEST_F(Folders, AWorkFolderMadeByAnotherProgramMeanwhileIsNeverAdopted) {
  UseTemp(scratch_.Path(), std::nullopt);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  std::string base = env::ToUpper(scratch_.Path()) + "\\DUVERUR\\qvx";
  std::vector<std::string> asked;
  std::string folder;
  bool made = false;
  {
    testing_support::FolderCreationTrace trace([&](const std::string& level) {
      asked.push_back(level);
      // The other program wins the race for qvx1.
      if (level == base + "1") ::CreateDirectoryA(level.c_str(), nullptr);
    });
    made = env::MakeWorkFolder(folder, kTemp);
  }
  ASSERT_TRUE(made);
  EXPECT_EQ(folder, base + "2");
  EXPECT_EQ(asked.back(), base + "2");
  EXPECT_NE(std::find(asked.begin(), asked.end(), base + "1"), asked.end());
}

TEST_F(Folders, AllHundredWorkFolderNamesTaken) {
  UseTemp(scratch_.Path(), std::nullopt);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  std::string base = scratch_.Path("DUVERUR");
  ::CreateDirectoryA(base.c_str(), nullptr);
  for (int n = 1; n <= 100; ++n)
    ASSERT_TRUE(::CreateDirectoryA((base + "\\qvx" + std::to_string(n)).c_str(), nullptr));
  std::string folder = "unchanged";
  EXPECT_FALSE(env::MakeWorkFolder(folder, kTemp));
  EXPECT_EQ(folder, "unchanged");
}

// Folders of 248 characters are the longest that Windows creates; 249 must be
// refused before Wine, which would create them, is asked.
TEST_F(Folders, AWorkFolderNameLongerThanTheFolderLimitIsRefused) {
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  const std::string name = "\\DUVERUR\\qvx1";
  for (size_t length : {size_t{248}, size_t{249}}) {
    SCOPED_TRACE(length);
    std::string tmp = testing_support::PathOfLength(scratch_.Path(std::to_string(length)),
                                                    length - name.size());
    UseTemp(tmp, std::nullopt);
    std::string folder = "unchanged";
    bool made = env::MakeWorkFolder(folder, kTemp);
    const std::string expected = env::ToUpper(tmp) + name;
    ASSERT_EQ(expected.size(), length);
    if (length == 248) {
      EXPECT_TRUE(made);
      EXPECT_EQ(folder, expected);
      EXPECT_TRUE(win32::IsFolder(expected));
    } else {
      EXPECT_FALSE(made);
      EXPECT_EQ(folder, "unchanged");
      EXPECT_FALSE(win32::PathExists(expected));
    }
  }
}

// Without a final "\" a folder may have 248 characters.
TEST(FolderLimit, CountsNoFinalBackslash) {
  EXPECT_EQ(win32::kMaxFolderPath, 248u);
  EXPECT_TRUE(win32::FitsFolderLimit(std::string(248, 'a')));
  EXPECT_TRUE(win32::FitsFolderLimit(std::string(248, 'a') + "\\"));
  EXPECT_FALSE(win32::FitsFolderLimit(std::string(249, 'a')));
  EXPECT_FALSE(win32::FitsFolderLimit(std::string(248, 'a') + "\\\\"));
}

using namespace testing_support::shift_jis;

class FoldersCodePage932 : public testing_support::CodePage932Test {
 protected:
  ScratchFolder scratch_;
  ScratchFolder elsewhere_;
  ProcessStateGuard guard_;
};

TEST_F(FoldersCodePage932, MakeFolderTreeCreatesNamesThatEndInABackslashByte) {
  std::string target = scratch_.Path(kDi + kHyou + "\\" + kSo);
  env::FolderTree tree = env::MakeFolderTree(target);
  EXPECT_FALSE(tree.failed);
  EXPECT_EQ(tree.path, target + "\\");
  EXPECT_TRUE(win32::IsFolder(scratch_.Path(kDi + kHyou)));
  EXPECT_TRUE(win32::IsFolder(target));
}

// The temporary folder is upper-cased and stripped of its final "\": neither
// may touch a double-byte character, or the work folder lands elsewhere.
TEST_F(FoldersCodePage932, TheWorkFolderLiesInATempFolderOfDoubleByteNames) {
  std::string tmp = scratch_.Path(kDi + kHyou);
  ASSERT_TRUE(::CreateDirectoryA(tmp.c_str(), nullptr));
  ProcessStateGuard::Set("TMP", tmp);
  ::SetCurrentDirectoryA(elsewhere_.Path().c_str());
  EXPECT_EQ(env::ChooseTempFolder(), env::ToUpper(scratch_.Path()) + "\\" + kDi + kHyou);
  EXPECT_EQ(env::ChooseTempLogFolder(), env::ToUpper(scratch_.Path()) + "\\" + kDi + kHyou + "\\");
  std::string folder;
  ASSERT_TRUE(env::MakeWorkFolder(folder, kTemp));
  EXPECT_EQ(folder, env::ToUpper(scratch_.Path()) + "\\" + kDi + kHyou + "\\DUVERUR\\qvx1");
  EXPECT_TRUE(win32::IsFolder(tmp + "\\DUVERUR\\qvx1"));
}

// Under the private rule only an administrator's start goes on.
TEST(StartRule, OnlyAnAdministratorsStartUsesThePrivateFolder) {
  struct Case {
    env::FolderRule rule;
    bool administrator, endsQuietly;
  } cases[] = {
      {env::FolderRule::Private, true, false},
      {env::FolderRule::Private, false, true},
      {env::FolderRule::Temp, true, false},
      {env::FolderRule::Temp, false, false},  // Windows 95/98, NT 4.0: as before
  };
  for (const Case& c : cases)
    EXPECT_EQ(env::EndsQuietly(c.rule, c.administrator), c.endsQuietly)
        << static_cast<int>(c.rule) << " " << c.administrator;
}

}  // namespace
