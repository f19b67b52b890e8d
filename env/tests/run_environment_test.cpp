/*
 * Checks the default install folder. SetInstallFolder("") makes it the parent of the current
 * folder, ending in a backslash. A drive root stays the root, and an explicit folder is kept as
 * given. Under code page 932, a parent whose name ends in a backslash byte is still found whole.
 */
#include "env/run_environment.h"

#include <gtest/gtest.h>

#include "env/tests/env_guard.h"
#include "testing/code_page.h"
#include "testing/scratch.h"

namespace {

using namespace testing_support::shift_jis;

// This changes the process's current folder. Each caller declares its ProcessStateGuard after its
// ScratchFolder, so the folder is restored before the scratch folder is removed.
std::string DefaultInstallFolderFrom(const std::string& current) {
  ::SetCurrentDirectoryA(current.c_str());
  env::RunEnvironment environment;
  environment.SetInstallFolder("");
  return environment.InstallFolder();
}

TEST(RunEnvironment, TheDefaultInstallFolderIsTheParentOfTheCurrentFolder) {
  testing_support::ScratchFolder scratch;
  ProcessStateGuard guard;
  ASSERT_TRUE(::CreateDirectoryA(scratch.Path("Cadrelle").c_str(), nullptr));
  EXPECT_EQ(DefaultInstallFolderFrom(scratch.Path("Cadrelle")), scratch.Path() + "\\");
  // The root has no parent, so it is its own default.
  EXPECT_EQ(DefaultInstallFolderFrom("C:\\"), "C:\\");
  env::RunEnvironment environment;
  environment.SetInstallFolder("D:\\Q\\");
  EXPECT_EQ(environment.InstallFolder(), "D:\\Q\\");
}

class RunEnvironmentCodePage932 : public testing_support::CodePage932Test {};

TEST_F(RunEnvironmentCodePage932, AParentWhoseNameEndsInABackslashByte) {
  testing_support::ScratchFolder scratch;
  ProcessStateGuard guard;
  const std::string parent = scratch.Path(kHyou);
  ASSERT_TRUE(::CreateDirectoryA(parent.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((parent + "\\" + kSo).c_str(), nullptr));
  // The last byte of kHyou is not a separator, so the backslash is still added after it.
  EXPECT_EQ(DefaultInstallFolderFrom(parent + "\\" + kSo), parent + "\\");
}

}  // namespace
