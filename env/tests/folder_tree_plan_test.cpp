#include "env/folder_tree_plan.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(env::PlanFolderTree("", "C:\\WINDOWS"));
  // A drive-less path needs the Windows folder's drive.
  EXPECT_FALSE(env::PlanFolderTree("\\A", ""));
  EXPECT_FALSE(env::PlanFolderTree("\\A", "WINDOWS"));
  // Too long for a 260-character buffer.
  EXPECT_FALSE(env::PlanFolderTree("C:\\" + std::string(300, 'a'), "C:\\WINDOWS"));
  EXPECT_TRUE(env::PlanFolderTree("C:\\" + std::string(250, 'a'), "C:\\WINDOWS"));
}

}  // namespace
