#include "win32/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/scratch.h"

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

}  // namespace
