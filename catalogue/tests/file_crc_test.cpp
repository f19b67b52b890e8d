#include "catalogue/file_crc.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch.h"

namespace catalogue {
namespace {

using testing_support::WriteFileBytes;

TEST(FileCrc, TextsOfFiles) {
  testing_support::ScratchFolder scratch;
  ASSERT_TRUE(WriteFileBytes(scratch.Path("empty"), ""));
  ASSERT_TRUE(WriteFileBytes(scratch.Path("digits"), "123456789"));
  ASSERT_TRUE(WriteFileBytes(scratch.Path("block"), std::string(2048, 'a')));
  ASSERT_TRUE(WriteFileBytes(scratch.Path("large"), std::string(700000, 'z')));
  ASSERT_TRUE(::CreateDirectoryA(scratch.Path("folder").c_str(), nullptr));
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"empty", "       0"},
      {"missing", "       0"},
      {"folder", "       0"},
      {"digits", "cbf43926"},
      {"block", "443d72ec"},
      {"large", " 5e70b99"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileCrcText(scratch.Path(c.file)), c.text) << c.file;
}

TEST(FileCrc, VerifyAgainstTheCatalogue) {
  testing_support::ScratchFolder scratch;
  const std::string folder = scratch.Path("work") + "\\";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((folder + "Install").c_str(), nullptr));
  // CRC of "ab" is 9e83486d, of "x" 8cdc1683, of "ae" 0x00e7ddce (six digits).
  ASSERT_TRUE(WriteFileBytes(folder + "directories.in_", "ab"));
  ASSERT_TRUE(WriteFileBytes(folder + "Install\\a.dll", "x"));
  ASSERT_TRUE(WriteFileBytes(folder + "Install\\b.dll", "ae"));
  ASSERT_TRUE(WriteFileBytes(folder + "Install\\empty.dll", ""));
  const std::string catalogue = folder + "versions.ini";
  ASSERT_TRUE(WriteFileBytes(catalogue,
                             "[Root]\r\n"
                             "directories.in_=NA;NA;NA;9e83486d\r\n"
                             "[Install]\r\n"
                             "Install\\a.dll=1.0.0.0;1;1;8cdc1683\r\n"
                             "Install\\b.dll=1.0.0.0;1;2;00e7ddce\r\n"
                             "Install\\b2.dll=1.0.0.0;1;2;  e7ddce\r\n"
                             "Install\\empty.dll=NA;NA;NA;       0\r\n"
                             "Install\\missing.dll=NA;NA;NA;       0\r\n"
                             "Install\\gone.dll=1;1;1;8cdc1683\r\n"));
  ASSERT_TRUE(WriteFileBytes(folder + "Install\\b2.dll", "ae"));
  struct Case {
    const char* section;
    const char* key;
    bool intact;
  } cases[] = {
      {"Root", "directories.in_", true},
      {"root", "directories.in_", false},  // not exactly "Root": looked up in section ""
      {"Root", "Install\\a.dll", false},   // not in section Root
      {"Install_", "Install\\a.dll", true},  // any other section: the key's directory
      {"anything", "Install\\a.dll", true},
      {"Install_", "Install\\b.dll", false},   // leading zeros never match "%8x"
      {"Install_", "Install\\b2.dll", true},   // blank-padded as printed
      {"Install_", "Install\\empty.dll", true},
      {"Install_", "Install\\missing.dll", true},  // the text of an empty file
      {"Install_", "Install\\gone.dll", false},
      {"Install_", "Install\\unlisted.dll", false},
  };
  // The download step reads the catalogue once and checks every file against
  // that copy: it must answer exactly as the file itself does.
  const CatalogueIndex index = CatalogueIndex::FromFile(catalogue);
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyFileCrc(catalogue, c.section, folder, c.key), c.intact) << c.section << " " << c.key;
    EXPECT_EQ(VerifyFileCrc(index, c.section, folder, c.key), c.intact) << c.section << " " << c.key;
  }
}

TEST(FileCrc, NoCatalogueNoMatch) {
  // Even a file whose text is the one an absent file gives fails without an entry.
  testing_support::ScratchFolder scratch;
  const std::string folder = scratch.Path("work") + "\\";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(folder + "empty.dll", ""));
  const CatalogueIndex unread = CatalogueIndex::FromFile(folder + "versions.ini");
  EXPECT_FALSE(VerifyFileCrc(folder + "versions.ini", "Root", folder, "empty.dll"));
  EXPECT_FALSE(VerifyFileCrc(unread, "Root", folder, "empty.dll"));
}

}  // namespace
}  // namespace catalogue
