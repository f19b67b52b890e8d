#include "env/work_folder_sweep.h"

#include <gtest/gtest.h>

#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;

constexpr ULONGLONG kHour = 60ull * 60 * 10000000;

FILETIME Now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return now;
}

FILETIME HoursBefore(const FILETIME& now, ULONGLONG hours) {
  ULONGLONG ticks = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                    hours * kHour;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void SetWriteTime(const std::string& path, const FILETIME& time) {
  win32::FileHandle entry(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(entry) << path;
  ASSERT_TRUE(::SetFileTime(entry.get(), nullptr, nullptr, &time)) << path;
}

class OldWorkFolders : public ::testing::Test {
 protected:
  std::string Work(int n, const std::string& inside = {}) const {
    return scratch_.Path("DUVERUR\\qvx" + std::to_string(n)) + (inside.empty() ? "" : "\\" + inside);
  }
  // A work folder as a run leaves it: files in it and in a folder below.
  void Leave(int n, ULONGLONG hoursAgo) {
    ASSERT_TRUE(win32::CreateFolder(Work(n, "Install_\\ENGLISH")).ok);
    ASSERT_TRUE(WriteFileBytes(Work(n, "versions.ini"), "[Root]\r\n"));
    ASSERT_TRUE(WriteFileBytes(Work(n, "Install_\\ENGLISH\\readme.txt"), "r"));
    ::SetFileAttributesA(Work(n, "Install_\\ENGLISH\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    Age(n, hoursAgo);
  }
  void Age(int n, ULONGLONG hoursAgo) {
    const FILETIME then = HoursBefore(now_, hoursAgo);
    for (const char* inside : {"Install_\\ENGLISH\\readme.txt", "versions.ini", "Install_\\ENGLISH",
                               "Install_", ""})
      if (win32::PathExists(Work(n, inside))) SetWriteTime(Work(n, inside), then);
  }

  ScratchFolder scratch_;
  FILETIME now_ = Now();
};

TEST_F(OldWorkFolders, OnlyFoldersOlderThanADayAndNotInUseAreRemoved) {
  struct Case {
    int number;
    ULONGLONG hoursAgo;
    bool removed;
  } cases[] = {
      {1, 25, true},
      {2, 24 * 30, true},
      {3, 23, false},   // a day has not passed
      {4, 0, false},    // this hour's
      {5, 25, false},   // a file in use (below)
      {6, 25, false},   // a newer file inside (below)
      {100, 48, true},
  };
  for (const Case& c : cases) ASSERT_NO_FATAL_FAILURE(Leave(c.number, c.hoursAgo));
  // An installer still running from the folder holds its file.
  win32::FileHandle held(::CreateFileA(Work(5, "versions.ini").c_str(), GENERIC_READ,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  SetWriteTime(Work(6, "Install_\\ENGLISH\\readme.txt"), HoursBefore(now_, 1));
  // A file named like a work folder is not one.
  ASSERT_TRUE(WriteFileBytes(Work(7), "x"));
  SetWriteTime(Work(7), HoursBefore(now_, 48));

  EXPECT_EQ(env::RemoveOldWorkFolders(scratch_.Path("DUVERUR"), now_), 3);
  for (const Case& c : cases)
    EXPECT_EQ(win32::PathExists(Work(c.number)), !c.removed) << c.number;
  EXPECT_EQ(testing_support::ReadFileBytes(Work(5, "versions.ini")), "[Root]\r\n");
  // Nothing of a folder in use goes, not even the files no one holds.
  EXPECT_EQ(testing_support::ReadFileBytes(Work(5, "Install_\\ENGLISH\\readme.txt")), "r");
  EXPECT_EQ(testing_support::ReadFileBytes(Work(7)), "x");
  EXPECT_TRUE(win32::IsFolder(scratch_.Path("DUVERUR")));
}

TEST_F(OldWorkFolders, AMissingParentRemovesNothing) {
  EXPECT_EQ(env::RemoveOldWorkFolders(scratch_.Path("missing"), now_), 0);
}

}  // namespace
