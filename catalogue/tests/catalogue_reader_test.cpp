/*
 * Exercises the file-based catalogue readers and the line appender on real files in a scratch
 * folder: value lookup, the three list readers, the open-FILE forms, very long lines and failure
 * on missing files. Write stores each test's text as raw bytes, so line ends reach the readers
 * exactly as given.
 */
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "testing/scratch.h"

namespace catalogue {
namespace {

class CatalogueFiles : public ::testing::Test {
 protected:
  // Returns the full path for the readers. A failed write is recorded, but the test goes on.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = scratch_.Path(name);
    EXPECT_TRUE(testing_support::WriteFileBytes(path, text));
    return path;
  }
  testing_support::ScratchFolder scratch_;
};

TEST_F(CatalogueFiles, ValueLookupOnFiles) {
  std::string file = Write("versions.ini",
                           "[Root]\r\n"
                           "versions.ini=1.0.0.1;125;2;  abcdef\r\n"
                           "[Install]\r\n"
                           "[Other]\r\n"
                           "Install\\a.dll=first\r\n"
                           "\r\n"
                           "Install\\b.dll=after an empty line\r\n"
                           "[install]\r\n"
                           "Install\\a.dll=second\r\n"
                           "Install\\c.dll=repeated section\r\n");
  // Value lookup keeps going across headers. A header directly after another does not end the
  // first section, and a later header that folds to the same name is searched again. So "Install"
  // finds a.dll in the block shared with [Other], and finds c.dll under [install].
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"Root", "versions.ini", "1.0.0.1;125;2;  abcdef"},
      {"ROOT", "VERSIONS.INI", "1.0.0.1;125;2;  abcdef"},
      {"Install", "Install\\a.dll", "first"},  // the header of Other does not end Install
      {"Install", "Install\\b.dll", "after an empty line"},
      {"Install", "Install\\c.dll", "repeated section"},
      {"Other", "Install\\a.dll", "first"},
      {"Root", "Install\\a.dll", std::nullopt},
      {"Missing", "x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetCatalogueValue(c.section, c.key, file), c.value) << c.section << " " << c.key;
}

TEST_F(CatalogueFiles, MissingFileIsNotFound) {
  // Seeded with one entry, so the last check proves that the failing readers leave the list as it
  // was.
  TextList list{"kept"};
  std::string missing = scratch_.Path("missing.ini");
  EXPECT_FALSE(GetCatalogueValue("Root", "x", missing));
  EXPECT_FALSE(ReadCatalogueSection("Root", missing, list));
  EXPECT_FALSE(ReadSectionKeys("Root", missing, list));
  EXPECT_FALSE(ReadDirectoryList("Root", missing, "ENGLISH", list));
  // A null FILE* is refused in the same way as a missing file.
  EXPECT_FALSE(ReadCatalogueSection("Root", static_cast<std::FILE*>(nullptr), list));
  EXPECT_EQ(list, TextList{"kept"});
}

TEST_F(CatalogueFiles, ListReaders) {
  std::string file = Write("c.ini",
                           "[Empty]\n"
                           "\n"
                           "k=after the empty line\n"
                           "[Keys]\n"
                           "a=1\n"
                           "b=2\n"
                           "c=3\n"
                           "[Keys]\n"
                           "d=4\n"
                           "[Dirs]\n"
                           "Drivers\\$(LANGUAGE)=\n"
                           "Drivers\\$(OS)\n");
  // ReadCatalogueSection appends after existing entries. In [Empty] the empty first line is kept,
  // and the list stops before "k=".
  TextList lines{"before"};
  ASSERT_TRUE(ReadCatalogueSection("empty", file, lines));
  EXPECT_EQ(lines, (TextList{"before", ""}));

  TextList keys{"existing"};
  ASSERT_TRUE(ReadSectionKeys("Keys", file, keys));
  EXPECT_EQ(keys, (TextList{"c", "b", "a", "existing"}));  // reverse order, first occurrence

  TextList directories;
  // $(LANGUAGE) is replaced by the language passed in, and the trailing "=" no longer appears.
  // $(OS) is left as it stands.
  ASSERT_TRUE(ReadDirectoryList("Dirs", file, "ENGLISH", directories));
  EXPECT_EQ(directories, (TextList{"Drivers\\ENGLISH", "Drivers\\$(OS)"}));
}

TEST_F(CatalogueFiles, OpenFileFormsRewindAndLeaveTheFileOpen) {
  std::string path = Write("open.ini", "[A]\r\na=1\r\n[B]\r\nb=1\r\nc=2\r\n");
  // Opened in binary mode so CR LF reach the reader unchanged. The unique_ptr closes the file when
  // the test ends.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(file);
  TextList keys;
  // Each call puts its keys in front of the list, so after the next call A's key ends up first.
  ASSERT_TRUE(ReadSectionKeys("B", file.get(), keys));
  ASSERT_TRUE(ReadSectionKeys("A", file.get(), keys));  // A lies before where B ended
  EXPECT_EQ(keys, (TextList{"a", "c", "b"}));
  TextList lines;
  ASSERT_TRUE(ReadCatalogueSection("B", file.get(), lines));
  EXPECT_EQ(lines, (TextList{"b=1", "c=2"}));
  EXPECT_EQ(std::fgetc(file.get()), EOF);  // still open and usable
}

TEST_F(CatalogueFiles, VeryLongLines) {
  // 100000 bytes is far longer than the 32 KB read chunk. The test checks that the value comes
  // back whole and that the line after it is still found.
  std::string longValue(100000, 'v');
  std::string file = Write("long.ini", "[A]\r\nk=" + longValue + "\r\nnext=1\r\n");
  EXPECT_EQ(GetCatalogueValue("A", "k", file), longValue);
  EXPECT_EQ(GetCatalogueValue("A", "next", file), "1");
}

TEST_F(CatalogueFiles, AppendEndsLinesInCarriageReturnLineFeed) {
  std::string file = scratch_.Path("tempvers.ini");
  // Input ends in a bare "\n" and is written as CR LF. The first call creates the file.
  EXPECT_TRUE(AppendCatalogueLine(file, "[Root]\n"));
  EXPECT_TRUE(AppendCatalogueLine(file, "versions.ini=1;2;3;4\n"));
  EXPECT_EQ(testing_support::ReadFileBytes(file), "[Root]\r\nversions.ini=1;2;3;4\r\n");
  // The folder does not exist, so the file cannot be opened and the append reports failure.
  EXPECT_FALSE(AppendCatalogueLine(scratch_.Path("no such folder\\x.ini"), "x\n"));
}

}  // namespace
}  // namespace catalogue
