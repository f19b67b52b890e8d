/*
 * Tests the install-folder helpers: which typed texts count as an install folder, how a folder
 * path splits into its cumulative levels from the left, and how those levels are created on disk.
 * The acceptance and level tests only compare strings. The creation tests work inside a scratch
 * folder and then check the disk. A second fixture runs under code page 932, where the second byte
 * of a double-byte character must be taken neither for a separator nor for a forbidden character.
 */
#include "dialogs/install_folder.h"

#include <gtest/gtest.h>

#include "testing/code_page.h"
#include "testing/long_path.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

TEST(InstallFolder, AcceptableTexts) {
  // Refused here: a bare drive or root, a relative text, a share with no folder below it, forward
  // slashes, and '*' or ':' after the drive. "C:\\a\\" shows that a trailing backslash is allowed.
  const std::pair<const char*, bool> cases[] = {
      {"C:\\", false},       {"C:", false},          {"", false},
      {"C:\\a", true},       {"c:\\Quorvex\\Install", true}, {"C:\\a\\", true},
      {"abcd", false},       {"\\abc", false},       {"a\\b\\c", false},
      {"\\\\server\\share\\x", true}, {"\\\\server\\share\\", false}, {"\\\\server", false},
      {"C:\\a*b", false},    {"C:\\a:b", false},     {"C:/a", false},
  };
  for (const auto& [text, ok] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dialogs::IsAcceptableInstallFolder(text), ok);
  }
}

TEST(InstallFolder, LevelsFromTheLeft) {
  using Levels = std::vector<std::string>;
  // Each level is the path up to a separator, without its trailing backslash. A drive root is
  // never a level, and for a UNC path neither are server and share, so "\\\\srv\\share\\x\\y\\"
  // gives two levels. A relative path gives none.
  EXPECT_EQ(dialogs::FolderLevels("C:\\a\\b\\c\\"), (Levels{"C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}));
  EXPECT_EQ(dialogs::FolderLevels("C:\\a\\"), (Levels{"C:\\a"}));
  EXPECT_EQ(dialogs::FolderLevels("\\\\srv\\share\\x\\y\\"),
            (Levels{"\\\\srv\\share\\x", "\\\\srv\\share\\x\\y"}));
  EXPECT_EQ(dialogs::FolderLevels("relative\\x\\"), Levels{});
}

TEST(InstallFolder, CreatesEveryMissingLevel) {
  testing_support::ScratchFolder scratch;
  std::string target = scratch.Path("one\\two\\three");
  ASSERT_TRUE(win32::AppendText(scratch.Path("file"), "x"));
  EXPECT_TRUE(dialogs::CreateFolderLevels(target));
  EXPECT_TRUE(win32::IsFolder(scratch.Path("one\\two\\three")));
  // Existing levels are skipped; a level that is a file cannot be made a folder.
  EXPECT_TRUE(dialogs::CreateFolderLevels(target + "\\"));
  EXPECT_FALSE(dialogs::CreateFolderLevels(scratch.Path("file\\sub")));
}

// Windows creates no folder of more than 248 characters; Wine would.
TEST(InstallFolder, FoldersLongerThanTheFolderLimitAreNotCreated) {
  testing_support::ScratchFolder scratch;
  for (size_t length : {size_t{248}, size_t{249}}) {
    SCOPED_TRACE(length);
    // Each length gets its own parent folder named after the number, so a 249-character attempt
    // cannot reuse levels left by the 248 one.
    std::string target = testing_support::PathOfLength(scratch.Path(std::to_string(length)), length);
    ASSERT_EQ(target.size(), length);
    bool fits = length == 248;
    EXPECT_EQ(dialogs::CreateFolderLevels(target), fits);
    EXPECT_EQ(dialogs::CreateFolderLevels(target + "\\"), fits);
    EXPECT_EQ(win32::IsFolder(target), fits);
    // For 249 even the parent named after the length must be missing, so the overlong target is
    // refused before any of its levels is created.
    EXPECT_EQ(win32::PathExists(scratch.Path(std::to_string(length))), fits);  // nothing made
  }
}

using namespace testing_support::shift_jis;

class InstallFolderCodePage932 : public testing_support::CodePage932Test {};

TEST_F(InstallFolderCodePage932, SecondBytesAreNeitherSeparatorsNorForbidden) {
  using Levels = std::vector<std::string>;
  const std::string hyou = "C:\\" + kHyou;
  // The levels must split only at the real backslash between the two characters, even where a
  // character's trailing byte has the backslash's value.
  EXPECT_EQ(dialogs::FolderLevels(hyou + "\\" + kSo + "\\"), (Levels{hyou, hyou + "\\" + kSo}));
  EXPECT_EQ(dialogs::FolderLevels("\\\\s" + kHyou + "\\share\\x\\"),
            (Levels{"\\\\s" + kHyou + "\\share\\x"}));
  EXPECT_TRUE(dialogs::IsAcceptableInstallFolder("C:\\" + kPo));
  EXPECT_TRUE(dialogs::IsAcceptableInstallFolder(hyou));
  // The same name followed by a real '|' is refused, so only trailing bytes are let through, not
  // forbidden characters.
  EXPECT_FALSE(dialogs::IsAcceptableInstallFolder("C:\\" + kPo + "|"));
}

TEST_F(InstallFolderCodePage932, CreatesFoldersWhoseNamesEndInABackslashByte) {
  testing_support::ScratchFolder scratch;
  std::string target = scratch.Path(kHyou + "\\" + kSo);
  EXPECT_TRUE(dialogs::CreateFolderLevels(target));
  EXPECT_TRUE(win32::IsFolder(scratch.Path(kHyou)));
  EXPECT_TRUE(win32::IsFolder(target));
}

}  // namespace
