// Expansion of downloaded component files with the system's LZ library, on
// SZDD files from our compressor: targets, copy log and time stamps on disk.
#include "install/expand_components.h"

#include <gtest/gtest.h>

#include <lzexpand.h>

#include <vector>

#include "install/expansion_target.h"
#include "install/tests/expansion_fixture.h"
#include "szdd_cases.h"
#include "testing/file_holder.h"
#include "testing/long_path.h"
#include "testing/scratch.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/held_files.h"

namespace {

using install_tests::ExpansionFixture;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

uint64_t LastWrite(const std::string& path) {
  auto entry = win32::FindEntry(path);
  if (!entry) return 0;
  return (uint64_t{entry->ftLastWriteTime.dwHighDateTime} << 32) | entry->ftLastWriteTime.dwLowDateTime;
}

uint64_t Now() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// Our compressor against the system's LZ library: every file of the table
// comes back byte for byte, under the name the library works out.
TEST(SzddThroughTheLzLibrary, EveryFileOfTheTableComesBack) {
  testing_support::ScratchFolder scratch;
  for (const szdd_cases::Case& c : szdd_cases::Table()) {
    char missing = 0;
    std::string packedName = szdd::CompressedName(c.name, &missing);
    std::vector<uint8_t> packed = szdd::Compress(c.bytes, missing);
    std::string source = scratch.Path(packedName);
    ASSERT_TRUE(WriteFileBytes(source, std::string(packed.begin(), packed.end())));

    char expanded[MAX_PATH] = {};
    ASSERT_EQ(::GetExpandedNameA(source.data(), expanded), 1) << c.name;
    std::string expectedName = scratch.Path(c.name) + (missing == 0 ? "." : "");
    EXPECT_EQ(std::string(expanded), expectedName);

    OFSTRUCT open{};
    win32::LzFile from(::LZOpenFileA(source.data(), &open, OF_READ));
    std::string target = scratch.Path(c.name + ".out");
    win32::LzFile to(::LZOpenFileA(target.data(), &open, OF_CREATE));
    ASSERT_TRUE(from && to);
    EXPECT_EQ(::LZCopy(from.get(), to.get()), static_cast<LONG>(c.bytes.size())) << c.name;
    to.reset();
    EXPECT_EQ(ReadFileBytes(target), std::string(c.bytes.begin(), c.bytes.end())) << c.name;
  }
}

// The expanded name we work out from the header is the one the library
// gives (where its path record lets it answer at all).
TEST(SzddThroughTheLzLibrary, OurExpandedNameIsTheLibrarys) {
  testing_support::ScratchFolder scratch;
  struct Case {
    const char* name;
    char missing;
  } cases[] = {{"README._", 0},      {"readme.tx_", 0},     {"readme.tx_", 't'},
               {"README.TX_", 't'},  {"versions.in_", 'i'}, {"FILE.dL_", 'L'},
               {"a.b.c_", 'c'},      {"noext", 'x'},        {"trailing.", 'x'},
               {"1.2_", 'q'},        {"MIXED.Tx_", 'T'},    {"digit.7_", '9'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> packed = szdd::Compress({'a', 'b', 'c'}, c.missing);
    const std::string source = scratch.Path(c.name);
    ASSERT_TRUE(WriteFileBytes(source, std::string(packed.begin(), packed.end())));
    char expanded[MAX_PATH] = {};
    std::string buffer = source;
    ASSERT_EQ(::GetExpandedNameA(buffer.data(), expanded), 1);
    EXPECT_EQ(install::ExpandedName(source, c.missing), std::string(expanded));
    ::DeleteFileA(source.c_str());
  }
}

class ExpandComponents : public ExpansionFixture {
 protected:
  bool Expand(const catalogue::TextList& list) {
    return install::ExpandComponentFiles(run_, list, [this](DWORD cause) {
      ++prompts_;
      causes_.push_back(cause);
      return retries_-- > 0;
    }, report_);
  }
  int prompts_ = 0;
  int retries_ = 0;
  std::vector<DWORD> causes_;  // what each prompt was asked with
};

TEST_F(ExpandComponents, TargetsCopyLogAndTimeStamps) {
  ::CreateDirectoryA((work_ + "INSTALL_\\SUB").c_str(), nullptr);
  // One folder level is made per file: the run's folder map made INSTALL.
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  WriteCompressed("INSTALL_\\SUB\\file.dl_", "driver bytes driver bytes driver bytes", 'l');
  WriteCompressed("INSTALL_\\README._", "read me, read me, read me", 0);
  WriteCompressed("INSTALL_\\A._", "one letter", 'c');
  WriteCompressed("INSTALL_\\NOKEY.TX_", "no key", 't');
  WriteFileBytes(work_ + "versions.ini",
                 "[Install]\r\n"
                 "Install\\FILE.DLL=1.2;125911584000000000;38;1234abcd\r\n"
                 "install\\readme=1.0;NA;25;0\r\n"
                 "Install\\A.C=1.0;130000000000000000;10;0\r\n");
  uint64_t before = Now() - 20'000'000;  // two seconds of clock grain

  ASSERT_TRUE(Expand({"INSTALL_\\SUB\\file.dl_", "INSTALL_\\README._", "INSTALL_\\A._",
                      "INSTALL_\\NOKEY.TX_"}))
      << EventLog() << CopyLog();
  EXPECT_EQ(prompts_, 0);
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\SUB\\FILE.DLL"), "driver bytes driver bytes driver bytes");
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\README"), "read me, read me, read me");
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\A.C"), "one letter");
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\NOKEY.TXT"), "no key");
  EXPECT_EQ(CopyLog(),
            "INSTALL\\SUB\\FILE.DLL\r\nINSTALL\\README\r\nINSTALL\\A.C\r\nINSTALL\\NOKEY.TXT\r\n");

  EXPECT_EQ(LastWrite(work_ + "INSTALL\\SUB\\FILE.DLL"), 125911584000000000u);
  EXPECT_EQ(LastWrite(work_ + "INSTALL\\A.C"), 130000000000000000u);
  // "NA" reads as file time 0, which the system takes as "leave it": both
  // keep the time of expansion.
  EXPECT_GE(LastWrite(work_ + "INSTALL\\README"), before);
  EXPECT_GE(LastWrite(work_ + "INSTALL\\NOKEY.TXT"), before);
  EXPECT_EQ(EventLog(), "");
}

TEST_F(ExpandComponents, NothingIsWrittenAgainstTheWorkFoldersOwnPath) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  WriteCompressed("INSTALL_\\README._", "text", 0);
  ASSERT_TRUE(Expand({"INSTALL_\\README._"}));
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\README"), "text");
  // The uncut work folder: no C:\...\FIRST, no ...\INSTALLX.
  EXPECT_FALSE(win32::PathExists(scratch_.Path("FIRST")));
  EXPECT_FALSE(win32::PathExists(scratch_.Path("first.last\\installx")));
}

TEST_F(ExpandComponents, OnlyOneFolderLevelIsMadeAMissingParentAsksToRetry) {
  ::CreateDirectoryA((work_ + "INSTALL_\\SUB").c_str(), nullptr);
  WriteCompressed("INSTALL_\\SUB\\DEEP.TX_", "deep", 'T');
  EXPECT_FALSE(Expand({"INSTALL_\\SUB\\DEEP.TX_"}));
  EXPECT_EQ(prompts_, 1);
  EXPECT_EQ(CopyLog(), "");
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  EXPECT_TRUE(Expand({"INSTALL_\\SUB\\DEEP.TX_"}));
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\SUB\\DEEP.TXT"), "deep");
}

TEST_F(ExpandComponents, CancellingTheThirdOfFiveKeepsTheFirstTwo) {
  for (const char* name : {"ONE.TX_", "TWO.TX_", "FOUR.TX_", "FIVE.TX_"})
    WriteCompressed(std::string("INSTALL_\\") + name, name, 'T');
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  retries_ = 2;  // retry twice, then cancel
  EXPECT_FALSE(Expand({"INSTALL_\\ONE.TX_", "INSTALL_\\TWO.TX_", "INSTALL_\\THREE.TX_",
                       "INSTALL_\\FOUR.TX_", "INSTALL_\\FIVE.TX_"}));
  EXPECT_EQ(prompts_, 3);
  EXPECT_EQ(CopyLog(), "INSTALL\\ONE.TXT\r\nINSTALL\\TWO.TXT\r\n");
  EXPECT_TRUE(win32::PathExists(work_ + "INSTALL\\TWO.TXT"));
  EXPECT_FALSE(win32::PathExists(work_ + "INSTALL\\FOUR.TXT"));
  EXPECT_FALSE(win32::PathExists(work_ + "INSTALL\\FIVE.TXT"));
}

// Each prompt follows a log line with the file and the system's reason: a
// source that is not there, one another program holds, a target folder
// that is missing.
TEST_F(ExpandComponents, EachRetryPromptIsLoggedWithTheSystemsCause) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  EXPECT_FALSE(Expand({"INSTALL_\\GONE.TX_"}));
  EXPECT_EQ(prompts_, 1);
  EXPECT_NE(EventLog().find("CreateFile[INSTALL_\\GONE.TX_] : "), std::string::npos) << EventLog();
  EXPECT_NE(EventLog().find(" #2\r\n"), std::string::npos) << EventLog();

  WriteCompressed("INSTALL_\\HELD.TX_", "held", 'T');
  HANDLE held = ::CreateFileA((work_ + "INSTALL_\\HELD.TX_").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Expand({"INSTALL_\\HELD.TX_"}));
  ::CloseHandle(held);
  EXPECT_EQ(prompts_, 2);
  EXPECT_NE(EventLog().find("CreateFile[INSTALL_\\HELD.TX_] : "), std::string::npos) << EventLog();
  EXPECT_NE(EventLog().find(" #32\r\n"), std::string::npos) << EventLog();

  ::CreateDirectoryA((work_ + "INSTALL_\\SUB").c_str(), nullptr);
  WriteCompressed("INSTALL_\\SUB\\DEEP.TX_", "deep", 'T');
  ::RemoveDirectoryA((work_ + "INSTALL").c_str());
  EXPECT_FALSE(Expand({"INSTALL_\\SUB\\DEEP.TX_"}));
  EXPECT_EQ(prompts_, 3);
  EXPECT_NE(EventLog().find("CreateFile[INSTALL\\SUB\\DEEP.TXT] : "), std::string::npos)
      << EventLog();
  EXPECT_NE(EventLog().find(" #3\r\n"), std::string::npos) << EventLog();
  // The prompt is asked with the same cause, for it to name.
  EXPECT_EQ(causes_, (std::vector<DWORD>{ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION,
                                         ERROR_PATH_NOT_FOUND}));
}

TEST_F(ExpandComponents, TwoEntriesToOneTargetTheLaterWinsBothAreLogged) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  WriteCompressed("INSTALL_\\SAME.DL_", "first", 'L');
  WriteCompressed("INSTALL\\SAME.DL_", "second", 'L');
  ASSERT_TRUE(Expand({"INSTALL_\\SAME.DL_", "INSTALL\\SAME.DL_"}));
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\SAME.DLL"), "second");
  EXPECT_EQ(CopyLog(), "INSTALL\\SAME.DLL\r\nINSTALL\\SAME.DLL\r\n");
}

// A folder of the set outside the compressed one ("Drivers", not
// "Install_\\Drivers") holds files that already carry the name they expand
// to: the target is the source itself. It must keep its bytes, or have them
// expanded, and never be emptied by opening it for writing.
TEST_F(ExpandComponents, AFileThatIsItsOwnTargetKeepsItsBytes) {
  struct Case {
    const char* name;
    bool compressed;
  } cases[] = {{"plain file", false}, {"compressed file that kept its name", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::CreateDirectoryA((work_ + "Drivers").c_str(), nullptr);
    const std::string bytes = "driver bytes driver bytes driver bytes";
    if (c.compressed)
      WriteCompressed("Drivers\\qvprn.sys", bytes, 's');
    else
      WriteFileBytes(work_ + "Drivers\\qvprn.sys", bytes);
    WriteFileBytes(run_.CopyLogFile(), "");
    WriteFileBytes(work_ + "versions.ini",
                   "[Install]\r\nInstall\\QVPRN.SYS=1.0;125911584000000000;38;0\r\n");

    ASSERT_TRUE(Expand({"Drivers\\qvprn.sys"})) << EventLog();
    EXPECT_EQ(prompts_, 0);
    EXPECT_EQ(ReadFileBytes(work_ + "DRIVERS\\QVPRN.SYS"), bytes);
    EXPECT_EQ(CopyLog(), "DRIVERS\\QVPRN.SYS\r\n");
    EXPECT_EQ(LastWrite(work_ + "DRIVERS\\QVPRN.SYS"), 125911584000000000u);
    EXPECT_FALSE(win32::PathExists(work_ + "DRIVERS\\QVPRN.SYS.~EX"));
    EXPECT_EQ(EventLog(), "");
  }
}

TEST_F(ExpandComponents, UnsafeEntriesAreSkippedAndLogged) {
  WriteCompressed("INSTALL_\\GOOD.TX_", "good", 'T');
  WriteCompressed("EVIL.TX_", "evil", 'T');
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  ASSERT_TRUE(Expand({"INSTALL_\\..\\..\\EVIL.TX_", "..\\DUVERUR\\EVIL.TX_", "C:\\EVIL.TX_",
                      "INSTALL_\\CON.TX_", "INSTALL_\\NUL", "", "INSTALL_\\GOOD.TX_"}));
  EXPECT_EQ(CopyLog(), "INSTALL\\GOOD.TXT\r\n");
  EXPECT_FALSE(win32::PathExists(scratch_.Path("first.last\\EVIL.TXT")));
  EXPECT_FALSE(win32::PathExists(work_ + "EVIL.TXT"));
  std::string log = EventLog();
  EXPECT_NE(log.find("unsafe path skipped: INSTALL_\\..\\..\\EVIL.TX_"), std::string::npos) << log;
  EXPECT_NE(log.find("unsafe path skipped: C:\\EVIL.TX_"), std::string::npos);
  EXPECT_NE(log.find("unsafe path skipped: INSTALL_\\CON.TX_"), std::string::npos);
}

TEST_F(ExpandComponents, DamagedFilesAreReportedAndLeaveNothingHalfWritten) {
  std::string text(5000, 'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  // The damaged files were compressed from a name ending in "t".
  for (const szdd_cases::Damage& d : szdd_cases::DamagedFiles()) {
    if (d.name == "wrong-magic" || d.name == "short-header") continue;  // plain files to the LZ library
    SCOPED_TRACE(d.name);
    WriteFileBytes(run_.CopyLogFile(), "");
    WriteFileBytes(work_ + "INSTALL_\\BROKEN.DL_", std::string(d.bytes.begin(), d.bytes.end()));
    WriteFileBytes(work_ + "INSTALL\\BROKEN.DLT", "the copy before");
    WriteFileBytes(scratch_.Path("quorvex.log"), "");
    EXPECT_FALSE(Expand({"INSTALL_\\BROKEN.DL_", "INSTALL_\\LATER.DL_"}));
    EXPECT_FALSE(win32::PathExists(work_ + "INSTALL\\BROKEN.DLT"));
    EXPECT_EQ(CopyLog(), "");
    // Either the library notices (the retry prompt, given up here) or the
    // length check does (a report).
    EXPECT_TRUE(prompts_ > 0 || EventLog().find("LZCopy[INSTALL_\\BROKEN.DL_]") != std::string::npos);
    prompts_ = 0;
  }
  // A file without the SZDD magic is no compressed file: copied as it is.
  WriteFileBytes(work_ + "INSTALL_\\PLAIN.DL_", "MZ plain");
  EXPECT_TRUE(Expand({"INSTALL_\\PLAIN.DL_"}));
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\PLAIN.DL_"), "MZ plain");
}

// A time the system refuses (a negative file time: Wine and Windows answer
// "invalid parameter") leaves the file expanded and listed, and says so in
// the log instead of failing without a word.
TEST_F(ExpandComponents, ATimeStampThatCannotBeSetIsLogged) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  WriteCompressed("INSTALL_\\ODD.TX_", "odd time", 'T');
  WriteFileBytes(work_ + "versions.ini", "[Install]\r\nInstall\\ODD.TXT=1.0;-2;8;0\r\n");
  ASSERT_TRUE(Expand({"INSTALL_\\ODD.TX_"})) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\ODD.TXT"), "odd time");
  EXPECT_EQ(CopyLog(), "INSTALL\\ODD.TXT\r\n");
  EXPECT_NE(EventLog().find("SetFileTime[INSTALL\\ODD.TXT] : "), std::string::npos) << EventLog();
  EXPECT_NE(EventLog().find(" #87\r\n"), std::string::npos) << EventLog();
}

// ---- Paths as long as the folder limit allows

// The LZ library opens by name through a path record of 128 characters;
// the expansion must work up to the longest path a work folder can give.
class LongPaths : public ExpandComponents {
 protected:
  // A work folder of its own, so that `relative` in it makes a path of
  // exactly `total` characters.
  void UseWorkFolderFor(const std::string& relative, size_t total) {
    const std::string base = scratch_.Path("w");
    ASSERT_LT(base.size() + 2, total - relative.size());
    std::string folder = testing_support::PathOfLength(base, total - relative.size() - 1);
    ASSERT_TRUE(win32::CreateFolder(folder, {.failureCounts = true}).ok) << folder;
    work_ = folder + "\\";
    run_.SetWorkFolder(work_);
    ASSERT_EQ((work_ + relative).size(), total);
  }
};

TEST_F(LongPaths, ComponentFilesAtEveryLengthTheFolderLimitAllows) {
  // The folder of the download, work folder + INSTALL_, is at most 248
  // characters: 259 is the longest path with this file name.
  const std::string entry = "INSTALL_\\LONGER.TX_";
  for (size_t total : {127u, 128u, 200u, 259u}) {
    SCOPED_TRACE(total);
    UseWorkFolderFor(entry, total);
    ASSERT_TRUE(win32::FitsFolderLimit(win32::FolderOf(work_ + entry)));
    ::CreateDirectoryA((work_ + "INSTALL_").c_str(), nullptr);
    ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
    const std::string bytes = "long path bytes " + std::to_string(total);
    WriteCompressed(entry, bytes, 't');
    WriteFileBytes(work_ + "versions.ini",
                   "[Install]\r\nInstall\\LONGER.TXT=1.0;125911584000000000;20;0\r\n");
    WriteFileBytes(run_.CopyLogFile(), "");

    ASSERT_TRUE(Expand({entry})) << EventLog();
    EXPECT_EQ(prompts_, 0);
    EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\LONGER.TXT"), bytes);
    EXPECT_EQ(CopyLog(), "INSTALL\\LONGER.TXT\r\n");
    EXPECT_EQ(LastWrite(work_ + "INSTALL\\LONGER.TXT"), 125911584000000000u);
    EXPECT_EQ(EventLog(), "");
  }
}

TEST_F(LongPaths, AFileThatIsItsOwnTargetAtTheLongestPath) {
  const std::string entry = "DRIVERS\\QVPRN.SYS";
  UseWorkFolderFor(entry, 259 - 4);  // room for the ".~EX" it is written beside itself as
  ::CreateDirectoryA((work_ + "DRIVERS").c_str(), nullptr);
  WriteCompressed(entry, "driver bytes", 's');
  ASSERT_TRUE(Expand({entry})) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + entry), "driver bytes");
  EXPECT_EQ(CopyLog(), entry + "\r\n");
}

// ---- Files another program holds, and downloads the run holds

TEST_F(ExpandComponents, ASourceHeldForAMomentByAnotherProgramIsWaitedFor) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  ::CreateDirectoryA((work_ + "Drivers").c_str(), nullptr);
  WriteCompressed("INSTALL_\\HELD.TX_", "held a moment", 'T');
  WriteCompressed("Drivers\\qvprn.sys", "driver bytes", 's');
  for (const std::string entry : {"INSTALL_\\HELD.TX_", "Drivers\\qvprn.sys"}) {
    SCOPED_TRACE(entry);
    testing_support::FileHolder holder(work_ + entry, 300);
    ASSERT_TRUE(holder.Holding());
    EXPECT_TRUE(Expand({entry})) << EventLog();
  }
  EXPECT_EQ(prompts_, 0);
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\HELD.TXT"), "held a moment");
  EXPECT_EQ(ReadFileBytes(work_ + "DRIVERS\\QVPRN.SYS"), "driver bytes");
  EXPECT_EQ(CopyLog(), "INSTALL\\HELD.TXT\r\nDRIVERS\\QVPRN.SYS\r\n");
  EXPECT_EQ(EventLog(), "");
}

TEST_F(ExpandComponents, AFileThatIsItsOwnTargetHeldForGoodIsAskedAboutAndKept) {
  ::CreateDirectoryA((work_ + "Drivers").c_str(), nullptr);
  WriteCompressed("Drivers\\qvprn.sys", "driver bytes", 's');
  const std::string before = ReadFileBytes(work_ + "Drivers\\qvprn.sys");
  {
    testing_support::FileHolder holder(work_ + "Drivers\\qvprn.sys", 0);
    ASSERT_TRUE(holder.Holding());
    EXPECT_FALSE(Expand({"Drivers\\qvprn.sys"}));
  }
  EXPECT_EQ(prompts_, 1);
  EXPECT_NE(EventLog().find("CreateFile[Drivers\\qvprn.sys] : "), std::string::npos) << EventLog();
  EXPECT_NE(EventLog().find(" #32\r\n"), std::string::npos) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "Drivers\\qvprn.sys"), before);
  EXPECT_FALSE(win32::PathExists(work_ + "DRIVERS\\QVPRN.SYS.~EX"));
  EXPECT_EQ(CopyLog(), "");
}

// A download the run holds since its check is read through the held
// handle (no writer could open it meanwhile) and let go once expanded;
// a file that is its own target is put in its place all the same.
TEST_F(ExpandComponents, AHeldDownloadIsExpandedFromItsHoldAndLetGo) {
  ::CreateDirectoryA((work_ + "INSTALL").c_str(), nullptr);
  ::CreateDirectoryA((work_ + "Drivers").c_str(), nullptr);
  WriteCompressed("INSTALL_\\CHECKED.TX_", "checked bytes", 'T');
  WriteCompressed("Drivers\\qvprn.sys", "driver bytes", 's');
  for (const char* entry : {"INSTALL_\\CHECKED.TX_", "Drivers\\qvprn.sys"}) {
    ASSERT_TRUE(win32::HeldDownloads().Hold(work_ + entry));
    EXPECT_EQ(testing_support::OpenForWritingElsewhere(work_ + entry),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  ASSERT_TRUE(Expand({"INSTALL_\\CHECKED.TX_", "Drivers\\qvprn.sys"})) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "INSTALL\\CHECKED.TXT"), "checked bytes");
  EXPECT_EQ(ReadFileBytes(work_ + "DRIVERS\\QVPRN.SYS"), "driver bytes");
  for (const char* entry : {"INSTALL_\\CHECKED.TX_", "Drivers\\qvprn.sys"}) {
    EXPECT_FALSE(win32::HeldDownloads().IsHeld(work_ + entry));
    EXPECT_EQ(testing_support::OpenForWritingElsewhere(work_ + entry), 0u);
  }
  EXPECT_EQ(EventLog(), "");
}

}  // namespace
