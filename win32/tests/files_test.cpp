/*
 * Tests the win32 file helpers, each test or case in a fresh scratch folder. It covers text
 * appended with line feeds turned into carriage return plus line feed, refusal of paths longer
 * than the path buffer, existence and size queries, and splitting a path into folder levels and
 * creating them, including double-byte names under code page 932. The held namespace checks the
 * retrying open, move and delete calls against a file another program holds: they wait a bounded
 * time on sharing failures and give up at once on any other error.
 */
#include "win32/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "testing/code_page.h"
#include "testing/file_holder.h"
#include "testing/long_path.h"
#include "testing/shift_jis.h"
#include "testing/scratch.h"
#include "win32/app.h"

namespace {

// Binary mode, so a carriage return written by the helper is seen as it is on disk; a file that
// cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Files, AppendTextWritesCarriageReturnLineFeed) {
  testing_support::ScratchFolder scratch;
  std::string path = scratch.Path("log.txt");
  ASSERT_TRUE(win32::AppendText(path, "one\n"));
  ASSERT_TRUE(win32::AppendText(path, "two\n"));
  // Two calls on one path show that the second appends rather than overwrites, and that each "\n"
  // became "\r\n".
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
}

TEST(Files, PathsThatDoNotFitTheBufferAreRefused) {
  testing_support::ScratchFolder scratch;
  // A 300-character name alone is longer than the buffer, so each helper below must answer false
  // without reaching the file system.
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
  // value_or(0) turns a missing size into a failed comparison rather than an exception from
  // dereferencing an empty optional.
  EXPECT_EQ(win32::EntrySize(file).value_or(0), 3u);
  EXPECT_FALSE(win32::EntrySize(scratch.Path("missing")).has_value());
  EXPECT_EQ(win32::FolderOf("C:\\a\\b.txt"), "C:\\a");
  // A name with no backslash has no folder part, so the answer is the empty string.
  EXPECT_EQ(win32::FolderOf("b.txt"), "");
}

// A system call that fills a path buffer: its length decides.
TEST(Files, TextFromAPathBuffer) {
  // Each case stands for the length a filling call returns. 0 is a failure, a length equal to the
  // buffer size means truncated, and a larger one is the size the call wanted. Only 1 through
  // kMaxPath - 1 yield text, which is that many characters taken from the buffer.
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
      // Writes no further than the size offered, so the "size needed" case of 300 stays inside the
      // buffer.
      for (DWORD i = 0; i < c.length && i < size; ++i) buffer[i] = 'x';
      return c.length;
    });
    // The helper offers a buffer of exactly kMaxPath characters in every case.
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

TEST(Files, FolderLevelsFromTheLeft) {
  using Levels = std::vector<std::string>;
  // Levels run from the first folder below the root to the whole path. A final backslash adds no
  // level, a doubled backslash is kept as written, a drive root yields nothing, and with "\\\\"
  // the server and share are never levels of their own.
  const struct {
    const char* path;
    Levels levels;
  } cases[] = {
      {"C:\\a\\b", {"C:\\a", "C:\\a\\b"}},
      {"C:\\a\\b\\", {"C:\\a", "C:\\a\\b"}},
      {"C:\\", {}},
      {"C:\\a\\\\b", {"C:\\a", "C:\\a\\\\b"}},
      {"\\\\srv\\share\\x\\y", {"\\\\srv\\share\\x", "\\\\srv\\share\\x\\y"}},
      {"\\\\srv\\share\\", {}},
      {"\\\\srv\\share", {}},
      {"\\\\srv", {}},
      {"\\abs\\x", {"\\abs", "\\abs\\x"}},
      {"relative\\x", {"relative", "relative\\x"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(win32::FolderLevels(c.path), c.levels);
  }
}

// Each case starts in a fresh scratch folder that holds the file "file".
TEST(Files, CreateFolderTable) {
  using Levels = win32::FolderCreation::Levels;
  // ok and failedLevel describe the result, while folders and absent are what must or must not
  // exist once the call returns.
  const struct {
    const char* name;
    std::string path;  // below the scratch folder; "" is the scratch folder
    win32::FolderCreation how;
    bool ok;
    // Compared only when ok is false; a successful result must carry an empty failedLevel.
    const char* failedLevel;                // below the scratch folder, when not ok
    std::vector<const char*> folders;      // there afterwards
    std::vector<const char*> absent;       // not there afterwards
  } cases[] = {
      {"every missing level", "a\\b\\c", {}, true, "", {"a", "a\\b", "a\\b\\c"}, {}},
      {"final backslash", "a\\b\\", {}, true, "", {"a", "a\\b"}, {}},
      {"existing folder", "", {}, true, "", {""}, {}},
      {"existing folder, failures count", "", {.failureCounts = true}, true, "", {""}, {}},
      {"file in the way", "file\\g\\h", {}, false, "file", {}, {"file\\g"}},
      {"file in the way, failures count", "file\\g", {.failureCounts = true}, false, "file", {},
       {"file\\g"}},
      {"file in the way, last level", "file", {.levels = Levels::LastOnly}, false, "file", {}, {}},
      {"last level only", "x", {.levels = Levels::LastOnly}, true, "", {"x"}, {}},
      {"last level without its parent: ignored", "a\\b", {.levels = Levels::LastOnly}, true, "",
       {}, {"a", "a\\b"}},
      {"last level without its parent: counted", "a\\b",
       {.levels = Levels::LastOnly, .failureCounts = true}, false, "a\\b", {}, {"a", "a\\b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchFolder scratch;
    // The plain file named "file" is what blocks every "file in the way" case, because a folder
    // cannot be made where a file already stands.
    ASSERT_TRUE(win32::AppendText(scratch.Path("file"), "x"));
    // scratch.Path() with no argument is the scratch folder itself, so an empty relative path maps
    // to the folder rather than to a name below it.
    auto below = [&](const std::string& relative) {
      return relative.empty() ? scratch.Path() : scratch.Path(relative);
    };
    win32::FolderResult result = win32::CreateFolder(below(c.path), c.how);
    EXPECT_EQ(result.ok, c.ok);
    // On failure the level is the full path of the one that could not be made. In "file\\g\\h"
    // that is "file", and creation stops there, which is why "file\\g" must be absent.
    EXPECT_EQ(result.failedLevel, c.ok ? std::string() : below(c.failedLevel));
    for (const char* folder : c.folders) EXPECT_TRUE(win32::IsFolder(below(folder))) << folder;
    for (const char* path : c.absent) EXPECT_FALSE(win32::PathExists(below(path))) << path;
  }
}

// Windows creates no folder of more than 248 characters; Wine would.
TEST(Files, CreateFolderKeepsTheFolderLimitWhenAsked) {
  // 248 is the largest length accepted and 249 the smallest refused, so the pair pins the boundary
  // of keepFolderLimit.
  for (size_t length : {size_t{248}, size_t{249}}) {
    SCOPED_TRACE(length);
    testing_support::ScratchFolder scratch;
    std::string target = testing_support::PathOfLength(scratch.Path("d"), length);
    bool fits = length == 248;
    EXPECT_EQ(win32::CreateFolder(target + "\\", {.keepFolderLimit = true}).ok, fits);
    // "d" is the first level below the scratch folder, so its absence at 249 shows the limit is
    // checked before any level is created.
    EXPECT_EQ(win32::PathExists(scratch.Path("d")), fits);  // nothing made when too long
    // Without keepFolderLimit the same 249-character path is created under Wine.
    EXPECT_TRUE(win32::CreateFolder(target).ok);             // no limit unless asked
  }
}

// Runs its tests with code page 932 as the process code page.
class FilesCodePage932 : public testing_support::CodePage932Test {};

// A second byte 0x5C ("\") inside a double-byte name separates nothing.
TEST_F(FilesCodePage932, FolderLevelsKeepDoubleByteNamesWhole) {
  using namespace testing_support::shift_jis;
  using Levels = std::vector<std::string>;
  const std::string hyou = "C:\\" + kHyou;
  // The path splits only at the one real separator, giving two levels, even though a trailing byte
  // inside kHyou has the backslash's value.
  EXPECT_EQ(win32::FolderLevels(hyou + "\\" + kSo), (Levels{hyou, hyou + "\\" + kSo}));
  // The server part holds a double-byte name, so its trailing byte must not end the server early;
  // only the level after the share is reported.
  EXPECT_EQ(win32::FolderLevels("\\\\s" + kHyou + "\\share\\x"),
            (Levels{"\\\\s" + kHyou + "\\share\\x"}));
  testing_support::ScratchFolder scratch;
  EXPECT_TRUE(win32::CreateFolder(scratch.Path(kHyou + "\\" + kSo)).ok);
  EXPECT_TRUE(win32::IsFolder(scratch.Path(kHyou)));
  EXPECT_TRUE(win32::IsFolder(scratch.Path(kHyou + "\\" + kSo)));
}

}  // namespace

// ---- Files that another program holds for a moment

namespace held {

// Unsigned subtraction gives the right span even when the tick count wraps past its maximum
// between the two readings.
DWORD Elapsed(DWORD since) { return ::GetTickCount() - since; }

TEST(HeldFiles, ARenameOntoAFileHeldForAMomentWaitsForIt) {
  testing_support::ScratchFolder scratch;
  const std::string from = scratch.Path("new.ini"), to = scratch.Path("versions.ini");
  ASSERT_TRUE(testing_support::WriteFileBytes(from, "new"));
  ASSERT_TRUE(testing_support::WriteFileBytes(to, "old"));
  // The holder lets go after a moment, so the move can only succeed by retrying until the hold
  // ends.
  testing_support::FileHolder holder(to, 300);
  ASSERT_TRUE(holder.Holding());
  EXPECT_TRUE(win32::MoveFileRetrying(from, to, MOVEFILE_REPLACE_EXISTING)) << ::GetLastError();
  EXPECT_EQ(ReadBytes(to), "new");
}

// Every kind of call the client makes on its files, against a file held by
// another program for good: each gives up after the bounded wait, with the
// system's code, and leaves the file as it was.
TEST(HeldFiles, AFileHeldForGoodFailsAfterTheWaitWithTheSystemsCode) {
  testing_support::ScratchFolder scratch;
  const std::string path = scratch.Path("held.bin"), other = scratch.Path("other.bin");
  ASSERT_TRUE(testing_support::WriteFileBytes(path, "kept"));
  ASSERT_TRUE(testing_support::WriteFileBytes(other, "other"));
  {
    // With 0 the holder keeps the file until it goes out of scope at the end of the block.
    testing_support::FileHolder holder(path, 0);
    ASSERT_TRUE(holder.Holding());
    struct Case {
      const char* name;
      std::function<bool()> call;
    } cases[] = {
        {"open",
         [&] {
           return static_cast<bool>(
               win32::OpenFileRetrying(path, GENERIC_WRITE, 0, OPEN_EXISTING));
         }},
        {"rename onto",
         [&] { return win32::MoveFileRetrying(other, path, MOVEFILE_REPLACE_EXISTING); }},
        {"rename away",
         [&] { return win32::MoveFileRetrying(path, other, MOVEFILE_REPLACE_EXISTING); }},
        {"delete", [&] { return win32::DeleteFileRetrying(path); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const DWORD start = ::GetTickCount();
      EXPECT_FALSE(c.call());
      // Read right after the call, before SCOPED_TRACE or any expectation can run other system
      // calls that change the last error.
      const DWORD code = ::GetLastError();
      EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) << code;
      // The 20 allows for the coarse grain of GetTickCount. The upper bound rejects a wait that
      // runs on long past kHeldFileWaitMs.
      EXPECT_GE(Elapsed(start) + 20, win32::kHeldFileWaitMs);  // tick grain
      EXPECT_LT(Elapsed(start), win32::kHeldFileWaitMs + 1000);
    }
  }  // the holder ends
  // Read after the holder has ended, so both files being unchanged shows that no failed call
  // moved, deleted or truncated anything.
  EXPECT_EQ(ReadBytes(path), "kept");
  EXPECT_EQ(ReadBytes(other), "other");
}

TEST(HeldFiles, AnotherFailureIsNotWaitedFor) {
  testing_support::ScratchFolder scratch;
  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(
      win32::OpenFileRetrying(scratch.Path("missing\\file"), GENERIC_READ, 0, OPEN_EXISTING));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Finishing within one pause shows that a missing path is not retried.
  EXPECT_LT(Elapsed(start), win32::kHeldFilePauseMs);
}

}  // namespace held
