/*
 * Tests BuildCopyList and win32::CreateFolder against real folders in a scratch directory.
 * BuildCopyList takes a run environment, an output TextList, a set name, a target folder and two
 * open INI files: a directory map whose set section names directories, and a catalogue whose
 * sections list each directory's files. The tests expect it to fill the list with catalogue keys,
 * create each mapped folder under the target, and end the list with the two catalogue names. The
 * fixture writes the INI text, reopens it for reading, and checks the results through Windows file
 * attributes.
 */
#include "catalogue/copy_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testing/folder_trace.h"
#include "testing/scratch.h"
#include "win32/files.h"

namespace catalogue {
namespace {

using OpenFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

class CopyListFolders : public ::testing::Test {
 protected:
  // Writes the text into the scratch folder and returns it opened for reading. The OpenFile
  // deleter calls fclose when the handle goes out of scope.
  OpenFile Open(const std::string& name, const std::string& text) {
    std::string path = scratch_.Path(name);
    EXPECT_TRUE(testing_support::WriteFileBytes(path, text));
    // Binary mode keeps the CRLF line ends exactly as written instead of letting the C runtime
    // translate them.
    return OpenFile(std::fopen(path.c_str(), "rb"), &std::fclose);
  }
  bool IsFolder(const std::string& relative) const {
    DWORD attributes = ::GetFileAttributesA(scratch_.Path(relative).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so without the first
    // test a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  // The language is fixed to "ENGLISH", so $(LANGUAGE) in a map line becomes ENGLISH and only the
  // system kind varies between cases.
  env::RunEnvironment Environment(env::OsKind kind) const {
    env::RunEnvironment environment;
    environment.SetLanguage("ENGLISH");
    environment.SetOsKind(kind);
    return environment;
  }
  testing_support::ScratchFolder scratch_;
};

TEST_F(CopyListFolders, OrderAndFolders) {
  OpenFile map = Open("directories.ini", "[ScheduleUpdate]\r\nA=\r\nB\\Deep=\r\n");
  OpenFile catalogue = Open("versions.ini",
                            "[A]\r\nA\\a1=1\r\nA\\a2=1\r\n[B\\Deep]\r\nB\\Deep\\b1=1\r\n");
  TextList copyList;
  testing_support::FolderCreationTrace trace;
  BuildCopyList(Environment(env::NtAfter4), copyList, "ScheduleUpdate", scratch_.Path("target"),
                catalogue.get(), map.get());
  // The map lists A before B\Deep and section A lists a1 before a2, yet the keys come out
  // reversed: B\Deep\b1, then a2, then a1. The two catalogue names always close the list.
  EXPECT_EQ(copyList, (TextList{"B\\Deep\\b1", "A\\a2", "A\\a1", "directories.ini", "versions.ini"}));
  EXPECT_TRUE(IsFolder("target\\A"));
  EXPECT_TRUE(IsFolder("target\\B\\Deep"));
  // The folders the client's files go into are an installation's.
  std::vector<std::string> levels;
  // Each level is recorded once, parent before child. B is created on the way to B\Deep even
  // though the map never names it.
  for (const auto& created : trace.Created()) {
    levels.push_back(created.level);
    EXPECT_EQ(created.dacl, testing_support::InstallationDacl()) << created.level;
  }
  EXPECT_EQ(levels, (std::vector<std::string>{scratch_.Path("target"), scratch_.Path("target\\A"),
                                              scratch_.Path("target\\B"), scratch_.Path("target\\B\\Deep")}));
}

// One map line with $(OS) expands to one folder on Win95, three on WinNT and four on NtAfter4. The
// copy list holds the matching keys in reverse of that expansion order.
TEST_F(CopyListFolders, DriverFoldersPerSystem) {
  struct Case {
    env::OsKind kind;
    std::vector<const char*> folders;
    TextList copyList;
  } cases[] = {
      {env::Win95, {"Drivers\\Win95\\ENGLISH"}, {"Drivers\\Win95\\ENGLISH\\w95", "directories.ini", "versions.ini"}},
      {env::WinNT,
       {"Drivers\\WinNT_2000\\ENGLISH", "Drivers\\Win95\\ENGLISH", "Drivers\\WinNT\\ENGLISH"},
       {"Drivers\\WinNT\\ENGLISH\\nt", "Drivers\\Win95\\ENGLISH\\w95", "Drivers\\WinNT_2000\\ENGLISH\\both",
        "directories.ini", "versions.ini"}},
      {env::NtAfter4,
       {"Drivers\\WinNT_2000\\ENGLISH", "Drivers\\Win95\\ENGLISH", "Drivers\\WinNT\\ENGLISH",
        "Drivers\\Win2000\\ENGLISH"},
       {"Drivers\\Win2000\\ENGLISH\\w2k", "Drivers\\WinNT\\ENGLISH\\nt", "Drivers\\Win95\\ENGLISH\\w95",
        "Drivers\\WinNT_2000\\ENGLISH\\both", "directories.ini", "versions.ini"}},
  };
  OpenFile map = Open("directories.ini", "[Set]\r\nDrivers\\$(OS)\\$(LANGUAGE)=\r\n");
  OpenFile catalogue = Open("versions.ini",
                            "[Drivers\\Win95\\ENGLISH]\r\nDrivers\\Win95\\ENGLISH\\w95=1\r\n"
                            "[Drivers\\WinNT\\ENGLISH]\r\nDrivers\\WinNT\\ENGLISH\\nt=1\r\n"
                            "[Drivers\\Win2000\\ENGLISH]\r\nDrivers\\Win2000\\ENGLISH\\w2k=1\r\n"
                            "[Drivers\\WinNT_2000\\ENGLISH]\r\nDrivers\\WinNT_2000\\ENGLISH\\both=1\r\n");
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own target (t0, t1, t2), so folders left by an earlier case cannot
    // satisfy a later case's checks.
    std::string target = "t" + std::to_string(n++);
    TextList copyList;
    // All three calls share the same two open files, so each call must read them from the start,
    // wherever the previous call left them.
    BuildCopyList(Environment(c.kind), copyList, "Set", scratch_.Path(target), catalogue.get(), map.get());
    EXPECT_EQ(copyList, c.copyList) << "kind " << c.kind;
    for (const char* folder : c.folders) EXPECT_TRUE(IsFolder(target + "\\" + folder)) << folder;
    // Only NtAfter4 has a Win2000 driver folder. The other kinds must not create one.
    EXPECT_EQ(IsFolder(target + "\\Drivers\\Win2000"), c.kind == env::NtAfter4);
  }
}

TEST_F(CopyListFolders, MissingSetLeavesOnlyTheCatalogues) {
  OpenFile map = Open("directories.ini", "[Other]\r\nA=\r\n");
  OpenFile catalogue = Open("versions.ini", "[A]\r\nA\\a=1\r\n");
  TextList copyList;
  BuildCopyList(Environment(env::Win95), copyList, "ScheduleUpdate", scratch_.Path("target"),
                catalogue.get(), map.get());
  // The set is not in the map, so no keys are listed and not even the target folder itself is
  // created.
  EXPECT_EQ(copyList, (TextList{"directories.ini", "versions.ini"}));
  EXPECT_FALSE(IsFolder("target"));
}

TEST_F(CopyListFolders, DirectoryWithoutSectionStillGetsItsFolder) {
  OpenFile map = Open("directories.ini", "[S]\r\nEmpty=\r\n");
  OpenFile catalogue = Open("versions.ini", "[A]\r\nA\\a=1\r\n");
  TextList copyList;
  BuildCopyList(Environment(env::Win95), copyList, "S", scratch_.Path("target"), catalogue.get(), map.get());
  EXPECT_EQ(copyList, (TextList{"directories.ini", "versions.ini"}));
  // A mapped directory still gets its folder when the catalogue has no section for it. It
  // contributes no keys.
  EXPECT_TRUE(IsFolder("target\\Empty"));
}

TEST_F(CopyListFolders, UnsafeDirectoriesAndKeysAreSkippedAndReported) {
  OpenFile map = Open("directories.ini", "[S]\r\n..\\..\\Up=\r\nA=\r\n");
  OpenFile catalogue = Open("versions.ini",
                            "[..\\..\\Up]\r\n..\\..\\Up\\x=1\r\n"
                            "[A]\r\nA\\a=1\r\nA\\..\\..\\b=1\r\n\\abs=1\r\n");
  std::vector<std::string> reported;
  TextList copyList;
  // The target is two levels deep, so t\inner\..\..\Up resolves to the scratch root's Up, which
  // the later check looks for.
  BuildCopyList(Environment(env::Win95), copyList, "S", scratch_.Path("t\\inner"), catalogue.get(),
                map.get(), [&](const std::string& path) { reported.push_back(path); });
  EXPECT_EQ(copyList, (TextList{"A\\a", "directories.ini", "versions.ini"}));
  // A rejected directory is reported once as a whole and its own keys (..\..\Up\x) are not
  // reported separately. Within a kept section, keys that climb out (A\..\..\b) or are absolute
  // (\abs) are reported in file order and dropped.
  EXPECT_EQ(reported, (std::vector<std::string>{"..\\..\\Up", "A\\..\\..\\b", "\\abs"}));
  EXPECT_FALSE(IsFolder("Up"));
  EXPECT_TRUE(IsFolder("t\\inner\\A"));
}

TEST_F(CopyListFolders, EveryFolderAlongThePath) {
  EXPECT_TRUE(win32::CreateFolder(scratch_.Path("x\\y\\z")).ok);
  EXPECT_TRUE(IsFolder("x\\y\\z"));
  // CreateFolder reports ok for a path that already exists.
  EXPECT_TRUE(win32::CreateFolder(scratch_.Path("x\\y\\z")).ok);  // existing: still true
  // A drive that does not exist: nothing is created and the call completes.
  char drive[] = "?:\\qv\\sub";
  // Walks down from Q to G and stops at the first letter whose root "X:\" has no drive behind it.
  for (char letter = 'Q'; letter >= 'G'; --letter) {
    drive[0] = letter;
    if (::GetDriveTypeA(std::string(drive, 3).c_str()) == DRIVE_NO_ROOT_DIR) break;
  }
  // Creating under a missing drive still reports ok. The next check shows nothing was made.
  EXPECT_TRUE(win32::CreateFolder(drive).ok);
  EXPECT_EQ(::GetFileAttributesA(drive), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace catalogue
