/*
 * Tests PlanFolderTree, which splits a path into a start (a drive root or a server prefix) and the
 * folder names below it. The tests check it against tables of paths and also check the paths it
 * refuses. The second fixture repeats the splitting under code page 932. There, a name's trailing
 * byte may equal a backslash, and that byte must not end the name.
 */
#include "env/folder_tree_plan.h"

#include <gtest/gtest.h>

#include "testing/code_page.h"

namespace {

using Parts = std::vector<std::string>;

TEST(FolderTreePlan, AbsolutePathsOfEveryKind) {
  struct Case {
    const char* path;
    const char* start;
    Parts parts;
  } cases[] = {
      {"C:\\A\\B", "C:\\", {"A", "B"}},
      {"C:\\A\\B\\", "C:\\", {"A", "B"}},
      {"C:/A/B", "C:\\", {"A", "B"}},
      {"C:A", "C:\\", {"A"}},
      {"C:\\", "C:\\", {}},
      {"C:\\A\\\\B", "C:\\", {"A", "B"}},
      // Drive-less: the drive of the Windows folder.
      {"\\TEMP\\X", "D:\\", {"TEMP", "X"}},
      {"TEMP\\X", "D:\\", {"TEMP", "X"}},
      // Network: the server part is taken as it stands, the share is a part.
      {"\\\\server\\share\\a\\b", "\\\\server\\", {"share", "a", "b"}},
      {"\\\\server\\share\\", "\\\\server\\", {"share"}},
  };
  for (const Case& c : cases) {
    auto plan = env::PlanFolderTree(c.path, "D:\\WINDOWS");
    ASSERT_TRUE(plan) << c.path;
    EXPECT_EQ(plan->start, c.start) << c.path;
    EXPECT_EQ(plan->parts, c.parts) << c.path;
  }
}

TEST(FolderTreePlan, RefusedPaths) {
  // An empty path has nothing to plan and is refused whatever the Windows folder.
  EXPECT_FALSE(env::PlanFolderTree("", "C:\\WINDOWS"));
  // A drive-less path needs the Windows folder's drive.
  EXPECT_FALSE(env::PlanFolderTree("\\A", ""));
  // "WINDOWS" names no drive, so a drive-less path has no start to borrow.
  EXPECT_FALSE(env::PlanFolderTree("\\A", "WINDOWS"));
  // Too long for a 260-character buffer.
  EXPECT_FALSE(env::PlanFolderTree("C:\\" + std::string(300, 'a'), "C:\\WINDOWS"));
  // With the drive root, 250 names make 253 characters and pass, while 300 make 303 and fail; the
  // limit lies between.
  EXPECT_TRUE(env::PlanFolderTree("C:\\" + std::string(250, 'a'), "C:\\WINDOWS"));
}

}  // namespace

namespace {

using namespace testing_support::shift_jis;

// Runs the same kind of table through testing_support::CodePage932Test.
class FolderTreePlanCodePage932 : public testing_support::CodePage932Test {};

TEST_F(FolderTreePlanCodePage932, NamesEndingInABackslashByteStayWhole) {
  struct Case {
    std::string path, start;
    Parts parts;
  } cases[] = {
      {"C:\\" + kHyou, "C:\\", {kHyou}},
      {"C:\\" + kHyou + "\\", "C:\\", {kHyou}},
      {"C:\\a\\" + kHyou + "\\" + kSo + "/b", "C:\\", {"a", kHyou, kSo, "b"}},
      {"\\" + kSo, "D:\\", {kSo}},
      {"\\\\" + kHyou + "\\share\\x", "\\\\" + kHyou + "\\", {"share", "x"}},
      {"\\\\s" + kHyou, "\\\\s" + kHyou + "\\", {}},
  };
  // In the last case, the server name's only backslash byte lies inside its own double-byte
  // character. The whole name therefore becomes the server prefix, and the plan has no parts.
  for (const Case& c : cases) {
    auto plan = env::PlanFolderTree(c.path, "D:\\WINDOWS");
    ASSERT_TRUE(plan) << c.path;
    EXPECT_EQ(plan->start, c.start) << c.path;
    EXPECT_EQ(plan->parts, c.parts) << c.path;
  }
}

}  // namespace
