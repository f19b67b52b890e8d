#include "win32/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/scratch.h"
#include "win32/app.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Files, AppendTextWritesCarriageReturnLineFeed) {
  testing_support::ScratchFolder scratch;
  std::string path = scratch.Path("log.txt");
  ASSERT_TRUE(win32::AppendText(path, "one\n"));
  ASSERT_TRUE(win32::AppendText(path, "two\n"));
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
}

TEST(Files, PathsThatDoNotFitTheBufferAreRefused) {
  testing_support::ScratchFolder scratch;
  std::string longPath = scratch.Path(std::string(300, 'a'));
  EXPECT_FALSE(win32::FitsPathBuffer(longPath));
  EXPECT_FALSE(win32::AppendText(longPath, "x\n"));
  EXPECT_FALSE(win32::TouchFile(longPath, 0));
  EXPECT_FALSE(win32::PathExists(longPath));
}

TEST(Files, EntryAndFolderQueries) {
  testing_support::ScratchFolder scratch;
  std::string file = scratch.Path("f.bin");
  ASSERT_TRUE(win32::AppendText(file, "abc"));
  EXPECT_TRUE(win32::PathExists(file));
  EXPECT_FALSE(win32::IsFolder(file));
  EXPECT_TRUE(win32::IsFolder(scratch.Path()));
  EXPECT_EQ(win32::EntrySize(file).value_or(0), 3u);
  EXPECT_FALSE(win32::EntrySize(scratch.Path("missing")).has_value());
  EXPECT_EQ(win32::FolderOf("C:\\a\\b.txt"), "C:\\a");
  EXPECT_EQ(win32::FolderOf("b.txt"), "");
}

// A system call that fills a path buffer: its length decides.
TEST(Files, TextFromAPathBuffer) {
  const struct {
    const char* name;
    DWORD length;  // what the call returns
    bool text;
  } cases[] = {
      {"failed", 0, false},
      {"one character", 1, true},
      {"longest that fits", win32::kMaxPath - 1, true},
      {"filled the buffer (truncated)", win32::kMaxPath, false},
      {"size needed", 300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD sizeGiven = 0;
    auto text = win32::TextFromPathBuffer([&](char* buffer, DWORD size) {
      sizeGiven = size;
      for (DWORD i = 0; i < c.length && i < size; ++i) buffer[i] = 'x';
      return c.length;
    });
    EXPECT_EQ(sizeGiven, win32::kMaxPath);
    ASSERT_EQ(text.has_value(), c.text);
    if (c.text) {
      EXPECT_EQ(*text, std::string(c.length, 'x'));
    }
  }
  std::string program = win32::ProgramPath();
  EXPECT_NE(program.find("win32_tests.exe"), std::string::npos) << program;
  EXPECT_EQ(win32::ProgramFolder(), win32::FolderOf(program));
}

}  // namespace
