// The catalogue's replacement when another program (a scanner, an indexer)
// holds versions.ini: a moment's hold is waited for, a lasting one leaves
// the old file whole.
#include "client/run_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "testing/file_holder.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace {

using testing_support::FileHolder;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

TEST(ReplaceFileContents, ACatalogueHeldForAMomentIsReplacedAfterIt) {
  testing_support::ScratchFolder scratch;
  const std::string path = scratch.Path("versions.ini");
  ASSERT_TRUE(WriteFileBytes(path, "[Root]\r\nold\r\n"));
  FileHolder holder(path, 300);
  ASSERT_TRUE(holder.Holding());
  unsigned long error = 0;
  EXPECT_TRUE(client::ReplaceFileContents(path, "[Root]\r\nnew\r\n", error)) << error;
  EXPECT_EQ(ReadFileBytes(path), "[Root]\r\nnew\r\n");
  EXPECT_FALSE(win32::PathExists(path + ".new"));
}

TEST(ReplaceFileContents, ACatalogueHeldForGoodIsKeptAndTheFailureGiven) {
  testing_support::ScratchFolder scratch;
  const std::string path = scratch.Path("versions.ini");
  ASSERT_TRUE(WriteFileBytes(path, "[Root]\r\nold\r\n"));
  unsigned long error = 0;
  {
    FileHolder holder(path, 0);
    ASSERT_TRUE(holder.Holding());
    EXPECT_FALSE(client::ReplaceFileContents(path, "[Root]\r\nnew\r\n", error));
  }
  EXPECT_TRUE(error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) << error;
  EXPECT_EQ(ReadFileBytes(path), "[Root]\r\nold\r\n");
  EXPECT_FALSE(win32::PathExists(path + ".new"));
}

// A catalogue marked read-only (by hand, or by a tool that copied it) is
// replaced all the same, as is a read-only leftover beside it.
TEST(ReplaceFileContents, AReadOnlyCatalogueAndAReadOnlyLeftoverAreReplaced) {
  testing_support::ScratchFolder scratch;
  const std::string path = scratch.Path("versions.ini");
  ASSERT_TRUE(WriteFileBytes(path, "[Root]\r\nold\r\n"));
  ASSERT_TRUE(WriteFileBytes(path + ".new", "left"));
  for (const std::string& name : {path, path + ".new"})
    ASSERT_TRUE(::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY));
  unsigned long error = 0;
  EXPECT_TRUE(client::ReplaceFileContents(path, "[Root]\r\nnew\r\n", error)) << error;
  EXPECT_EQ(ReadFileBytes(path), "[Root]\r\nnew\r\n");
  EXPECT_FALSE(win32::PathExists(path + ".new"));
  EXPECT_EQ(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

}  // namespace
