// The catalogue on a Japanese Windows (code page 932): keys whose characters
// have a letter, a "\" or a "|" as their second byte.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/copy_list.h"
#include "catalogue/file_crc.h"
#include "catalogue/safe_path.h"
#include "catalogue/update_selection.h"
#include "testing/code_page.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace catalogue {
namespace {

using namespace testing_support::shift_jis;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class CatalogueCodePage932 : public testing_support::CodePage932Test {
 protected:
  testing_support::ScratchFolder scratch_;
};

// Two files whose names differ only in a second byte that is "A" in one and
// "a" in the other: "ア" (0x83 0x41) and "ヂ" (0x83 0x61).
TEST_F(CatalogueCodePage932, KeysThatDifferInASecondByteAreDifferentKeys) {
  const std::string text = "[Install]\r\n"
                           "Install\\" + kDi + ".dll=1;1;1;di\r\n"
                           "Install\\" + kA + ".dll=1;1;1;a\r\n"
                           "[" + kSe + "]\r\n"
                           "se=1\r\n";
  const std::string file = scratch_.Path("versions.ini");
  ASSERT_TRUE(WriteFileBytes(file, text));
  CatalogueIndex index = CatalogueIndex::FromText(text);
  struct Case {
    std::string section, key;
    std::optional<std::string> value;
  } cases[] = {
      {"Install", "Install\\" + kA + ".dll", "1;1;1;a"},
      {"Install", "Install\\" + kDi + ".dll", "1;1;1;di"},
      {"INSTALL", "INSTALL\\" + kA + ".DLL", "1;1;1;a"},  // ASCII letters still fold
      {kSe, "se", "1"},
      {kHo, "se", std::nullopt},  // "Z" and "z" as second bytes: another section
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + " " + c.key);
    EXPECT_EQ(GetCatalogueValue(c.section, c.key, file), c.value);
    auto indexed = index.Value(c.section, c.key);
    EXPECT_EQ(indexed ? std::optional<std::string>(*indexed) : std::nullopt, c.value);
  }
}

TEST_F(CatalogueCodePage932, ASecondByteBracketClosesNoHeader) {
  EXPECT_TRUE(IsHeaderOf("[" + kZo + "]", kZo));
  EXPECT_FALSE(IsHeaderOf("[x" + kZo, "x\x83"));
  EXPECT_FALSE(HeaderName("[" + kZo).has_value());
}

// The selection asks the local catalogue about each server key: "ア" must not
// be answered with the entry of "ヂ".
TEST_F(CatalogueCodePage932, TheSelectionComparesEachFileWithItsOwnEntry) {
  ASSERT_TRUE(::CreateDirectoryA(scratch_.Path("work").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(scratch_.Path("install").c_str(), nullptr));
  env::RunEnvironment environment;
  environment.SetWorkFolder(scratch_.Path("work") + "\\");
  environment.SetInstallFolder(scratch_.Path("install") + "\\");
  environment.SetLanguage("ENGLISH");
  environment.SetCopyLogFile(scratch_.Path("webcopy.log"));
  const std::string di = "Install\\" + kDi + ".dll", a = "Install\\" + kA + ".dll";
  ASSERT_TRUE(WriteFileBytes(scratch_.Path("work\\directories.ini"), "[Install_]\r\nInstall=\r\n"));
  ASSERT_TRUE(WriteFileBytes(scratch_.Path("work\\versions.ini"),
                             "[Install]\r\n" + di + "=1.0.0.0;1;20;same\r\n" + a +
                                 "=1.0.0.0;1;10;new\r\n"));
  ASSERT_TRUE(WriteFileBytes(scratch_.Path("install\\versions.ini"),
                             "[Install]\r\n" + di + "=1.0.0.0;1;20;same\r\n"));
  TextList selected;
  int64_t total = 0;
  EXPECT_TRUE(SelectComponents(environment, scratch_.Path("tempvers.ini"), selected, "Install_", total));
  EXPECT_EQ(selected, TextList{a});
  EXPECT_EQ(total, 10);
  EXPECT_EQ(ReadFileBytes(scratch_.Path("tempvers.ini")),
            "[Install]\r\n" + a + "=1.0.0.0;1;10;new\r\n" + di + "=1.0.0.0;1;20;same\r\n");
}

// The CRC is looked up in the section named by the key's folder, which ends
// at the key's last real "\".
TEST_F(CatalogueCodePage932, TheCrcOfAKeyEndingInABackslashByteIsFound) {
  const std::string folder = scratch_.Path("work") + "\\";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((folder + "Install").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((folder + "Install\\" + kHyou).c_str(), nullptr));
  // CRC of "x" is 8cdc1683.
  const std::string keys[] = {"Install\\" + kHyou + ".dll", "Install\\" + kHyou + "\\" + kSo};
  ASSERT_TRUE(WriteFileBytes(folder + keys[0], "x"));
  ASSERT_TRUE(WriteFileBytes(folder + keys[1], "x"));
  const std::string catalogue = folder + "versions.ini";
  ASSERT_TRUE(WriteFileBytes(catalogue, "[Install]\r\n" + keys[0] + "=1;1;1;8cdc1683\r\n"
                                        "[Install\\" + kHyou + "]\r\n" + keys[1] + "=1;1;1;8cdc1683\r\n"));
  for (const std::string& key : keys) EXPECT_TRUE(VerifyFileCrc(catalogue, "Install_", folder, key)) << key;
}

TEST_F(CatalogueCodePage932, SafePathsWithSecondBytesThatLookLikeSeparators) {
  struct Case {
    std::string path;
    bool safe;
  } cases[] = {
      {"Install\\" + kHyou, true},          // not an empty part after a "\"
      {"Install\\" + kPo + ".dll", true},   // not a "|"
      {kHyou + "\\" + kSo + "\\a.dll", true},
      {kHyou + "\\..\\..\\x", false},
      {"..\\" + kHyou, false},
      {"Install\\a|b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
}

TEST_F(CatalogueCodePage932, CreateFolderMakesOnlyTheNamedFolders) {
  ASSERT_TRUE(win32::CreateFolder(scratch_.Path(kHyou + "\\" + kSo)).ok);
  EXPECT_TRUE(::GetFileAttributesA(scratch_.Path(kHyou + "\\" + kSo).c_str()) &
              FILE_ATTRIBUTE_DIRECTORY);
  // Nothing beside them: no folder named after a first byte alone. (Wine
  // refuses such a name anyway, so this guards the split, not a Wine fault.)
  int entries = 0;
  WIN32_FIND_DATAA data;
  win32::FindHandle find(::FindFirstFileA(scratch_.Path("*").c_str(), &data));
  ASSERT_TRUE(find);
  do {
    std::string name = data.cFileName;
    if (name != "." && name != "..") ++entries;
  } while (::FindNextFileA(find.get(), &data));
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace catalogue
