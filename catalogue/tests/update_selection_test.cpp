/*
 * Tests for the update selection. CompareCatalogueEntry weighs one key's server entry against the
 * local one: the winner's line goes to the merged catalogue, and a selected key also goes to the
 * copy log and adds its size to a 64-bit running total. SelectComponents walks a component group's
 * directories through that comparison, ListComponentFiles lists the same keys, and
 * AppendOtherSetSections carries the sections of the other sets into the merged catalogue. A
 * fixture gives each test fresh work and install folders, and every test writes catalogue text
 * with CRLF lines and compares the output files byte for byte.
 */
#include "catalogue/update_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/file_on_disk.h"
#include "testing/scratch.h"
#include "win32/handles.h"

namespace catalogue {
namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// A work folder holding the server's catalogues, an install folder holding
// the local one, and the two output files.
class SelectionFolders : public ::testing::Test {
 protected:
  // The folders get a trailing backslash because Server, ServerMap and Local append file names to
  // them directly.
  void SetUp() override {
    ASSERT_TRUE(::CreateDirectoryA(scratch_.Path("work").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(scratch_.Path("install").c_str(), nullptr));
    environment_.SetWorkFolder(scratch_.Path("work") + "\\");
    environment_.SetInstallFolder(scratch_.Path("install") + "\\");
    environment_.SetLanguage("ENGLISH");
    environment_.SetCopyLogFile(scratch_.Path("webcopy.log"));
  }
  std::string Server() const { return environment_.WorkFolder() + "versions.ini"; }
  std::string ServerMap() const { return environment_.WorkFolder() + "directories.ini"; }
  std::string Local() const { return environment_.InstallFolder() + "versions.ini"; }
  std::string Merged() const { return scratch_.Path("tempvers.ini"); }
  std::string CopyLog() const { return environment_.CopyLogFile(); }

  testing_support::ScratchFolder scratch_;
  env::RunEnvironment environment_;
};

TEST_F(SelectionFolders, CompareCatalogueEntryTable) {
  const char* key = "Install\\a.dll";
  struct Case {
    const char* name;
    const char* server;                 // the key's server value (nullptr: key missing)
    std::optional<const char*> local;   // nullopt: no local catalogue; nullptr: key missing
    bool selected;
    // The whole expected merged file: one entry line and no section header, so
    // CompareCatalogueEntry writes only the key's own line.
    std::string merged;
    int64_t total;
  } cases[] = {
      {"numbers, not text", "1.0.0.10;5;100;c", "1.0.0.9;5;90;c", true,
       "Install\\a.dll=1.0.0.10;5;100;c\r\n", 100},
      {"lower by numbers", "1.2.0.0;5;100;c", "1.10.0.0;5;90;c", false,
       "Install\\a.dll=1.10.0.0;5;90;c\r\n", 0},
      // File times count 100 ns: one second is 10000000.
      {"same version, one second later", "1.0.0.1;125911584010000000;100;c",
       "1.0.0.1;125911584000000000;90;c", true,
       "Install\\a.dll=1.0.0.1;125911584010000000;100;c\r\n", 100},
      {"same version, same time: local kept", "1.0.0.1;125911584000000000;100;c",
       "1.0.0.1;125911584000000000;90;old", false,
       "Install\\a.dll=1.0.0.1;125911584000000000;90;old\r\n", 0},
      {"same version, one second earlier: local kept", "1.0.0.1;125911583990000000;100;c",
       "1.0.0.1;125911584000000000;90;old", false,
       "Install\\a.dll=1.0.0.1;125911584000000000;90;old\r\n", 0},
      {"same version, later time in the high half only", "1.0.0.1;4294967296;100;c",
       "1.0.0.1;4294967295;90;old", true, "Install\\a.dll=1.0.0.1;4294967296;100;c\r\n", 100},
      {"higher version, earlier time", "2.0.0.0;1;100;c", "1.0.0.0;9;90;c", true,
       "Install\\a.dll=2.0.0.0;1;100;c\r\n", 100},
      {"lower version, later time", "1.0.0.0;9;100;c", "2.0.0.0;1;90;c", false,
       "Install\\a.dll=2.0.0.0;1;90;c\r\n", 0},
      {"both NA, server later", "NA;9;100;c", "NA;1;90;c", true, "Install\\a.dll=NA;9;100;c\r\n",
       100},
      {"key missing locally", "1.0.0.0;1;100;c", nullptr, true,
       "Install\\a.dll=1.0.0.0;1;100;c\r\n", 100},
      {"no local catalogue", "1.0.0.0;1;100;c", std::nullopt, true,
       "Install\\a.dll=1.0.0.0;1;100;c\r\n", 100},
      {"key missing on the server: local line kept", nullptr, "1.0.0.0;1;90;c", false,
       "Install\\a.dll=1.0.0.0;1;90;c\r\n", 0},
      {"key missing on the server and locally", nullptr, nullptr, false, "", 0},
      {"key missing on the server, no local catalogue", nullptr, std::nullopt, false, "", 0},
  };
  // Each row removes the local catalogue and both outputs, so a std::nullopt row really has no
  // local file and no row sees another row's lines.
  for (const auto& c : cases) {
    ::DeleteFileA(Local().c_str());
    ::DeleteFileA(Merged().c_str());
    ::DeleteFileA(CopyLog().c_str());
    // The section always holds another key, so it exists even when the tested key is absent, and
    // that key must never reach the outputs.
    std::string server = "[Install]\r\nInstall\\other.dll=9.9.9.9;1;1;1\r\n";
    if (c.server) server += std::string(key) + "=" + c.server + "\r\n";
    ASSERT_TRUE(WriteFileBytes(Server(), server));
    if (c.local) {
      std::string local = "[Install]\r\n";
      if (*c.local) local += std::string(key) + "=" + *c.local + "\r\n";
      ASSERT_TRUE(WriteFileBytes(Local(), local));
    }
    int64_t total = 0;
    EXPECT_EQ(CompareCatalogueEntry(Server(), Local(), "Install", key, total, CopyLog(), Merged()),
              c.selected)
        << c.name;
    EXPECT_EQ(ReadFileBytes(Merged()), c.merged) << c.name;
    EXPECT_EQ(ReadFileBytes(CopyLog()), c.selected ? "Install\\a.dll\r\n" : "") << c.name;
    EXPECT_EQ(total, c.total) << c.name;
  }
}

// No local catalogue exists here, so the key is selected. The sum 2000000000 + 3000000000 =
// 5000000000 lies beyond 32 bits and must come back whole.
TEST_F(SelectionFolders, RunningTotalIsNotWrappedAt32Bits) {
  ASSERT_TRUE(WriteFileBytes(Server(), "[Root]\r\nversions.ini=2;1;3000000000;c\r\n"));
  int64_t total = 2000000000;
  EXPECT_TRUE(CompareCatalogueEntry(Server(), Local(), "Root", "versions.ini", total, CopyLog(),
                                    Merged()));
  EXPECT_EQ(total, 5000000000);
  // Adding 3000000000 to max − 1 would pass the int64_t range; the expected total is exactly max,
  // so the sum stops at the limit.
  total = std::numeric_limits<int64_t>::max() - 1;
  CompareCatalogueEntry(Server(), Local(), "Root", "versions.ini", total, CopyLog(), Merged());
  EXPECT_EQ(total, std::numeric_limits<int64_t>::max());
}

// A line that cannot reach the copy list or the merged catalogue (another
// program holds the file without write sharing) is told to the caller,
// with the file and the system's reason; the other lines are still tried.
TEST_F(SelectionFolders, ALineThatCannotBeWrittenIsToldThroughTheCheck) {
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nInstall=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(), "[Install]\r\nInstall\\a.dll=1.0.0.0;1;10;c\r\n"));
  // Each output is held in turn, to show that either one failing is reported with its own path.
  for (bool holdMerged : {true, false}) {
    SCOPED_TRACE(holdMerged ? "merged catalogue held" : "copy list held");
    const std::string heldFile = holdMerged ? Merged() : CopyLog();
    const std::string otherFile = holdMerged ? CopyLog() : Merged();
    // Both files exist and are empty, so the held one can be opened with OPEN_EXISTING and the
    // other one's new content shows it was still written.
    ASSERT_TRUE(WriteFileBytes(Merged(), ""));
    ASSERT_TRUE(WriteFileBytes(CopyLog(), ""));
    // With only FILE_SHARE_READ granted, any open for writing by the selection fails with
    // ERROR_SHARING_VIOLATION while this handle is held.
    win32::FileHandle held(::CreateFileA(heldFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    TextList selected;
    int64_t total = 0;
    AppendCheck check;
    // The report and forced keys are left empty and check goes last; the call still returns true
    // because the key was selected, and only check records that a write failed.
    EXPECT_TRUE(SelectComponents(environment_, Merged(), selected, "Install_", total, {}, {},
                                 &check));
    EXPECT_FALSE(check.AllWritten());
    EXPECT_EQ(check.FailedFile(), heldFile);
    EXPECT_EQ(check.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_NE(ReadFileBytes(otherFile), "");

    // CompareCatalogueEntry takes the same kind of check as its last argument and records the same
    // held file.
    AppendCheck entryCheck;
    CompareCatalogueEntry(Server(), Local(), "Install", "Install\\a.dll", total, CopyLog(),
                          Merged(), &entryCheck);
    EXPECT_EQ(entryCheck.FailedFile(), heldFile);
  }
  // Released, every line goes through.
  TextList selected;
  int64_t total = 0;
  AppendCheck written;
  EXPECT_TRUE(SelectComponents(environment_, Merged(), selected, "Install_", total, {}, {},
                               &written));
  // Once the handle is out of scope, the last run writes every line and records no error code.
  EXPECT_TRUE(written.AllWritten());
  EXPECT_EQ(written.Error(), static_cast<DWORD>(ERROR_SUCCESS));
}

// With no local catalogue, every server key is selected. $(LANGUAGE) expands to ENGLISH, and
// Missing has no server section, so only its header is written. Keys come out in reverse of their
// order in the file and are appended after the existing "earlier" entry.
TEST_F(SelectionFolders, SelectComponentsWithoutLocalCatalogueCopiesEveryServerLine) {
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nInstall=\r\nMissing=\r\n$(LANGUAGE)=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(),
                             "[Install]\r\n"
                             "Install\\a.dll=1.0.0.0;1;10;c\r\n"
                             "Install\\b.dll=NA;NA;NA;       0\r\n"
                             "[ENGLISH]\r\n"
                             "ENGLISH\\gelvane.dll=1.0.0.0;1;5;c\r\n"));
  TextList selected{"earlier"};
  int64_t total = 1;
  EXPECT_TRUE(SelectComponents(environment_, Merged(), selected, "Install_", total));
  EXPECT_EQ(selected, (TextList{"earlier", "Install\\b.dll", "Install\\a.dll", "ENGLISH\\gelvane.dll"}));
  // 1 + 10 + 0 + 5 = 16: a size field of NA adds nothing to the total.
  EXPECT_EQ(total, 16);
  EXPECT_EQ(ReadFileBytes(Merged()),
            "[Install]\r\n"
            "Install\\b.dll=NA;NA;NA;       0\r\n"
            "Install\\a.dll=1.0.0.0;1;10;c\r\n"
            "[Missing]\r\n"  // a directory without a section still gets its header
            "[ENGLISH]\r\n"
            "ENGLISH\\gelvane.dll=1.0.0.0;1;5;c\r\n");
  EXPECT_EQ(ReadFileBytes(CopyLog()), "Install\\b.dll\r\nInstall\\a.dll\r\nENGLISH\\gelvane.dll\r\n");
}

// The sets the selection does not write keep their sections: each directory
// of every other set once, in map order, expanded for this language and
// system, none of the component group's, and only those the source has.
TEST_F(SelectionFolders, AppendOtherSetSectionsKeepsTheOtherSetsOnce) {
  // Win95 makes $(OS) expand to Win95. The expected output keeps map order (Cadrelle before
  // Cadrelle\ENGLISH, although the source lists them the other way round), writes Cadrelle once
  // though two sets name it, skips Install because the component group owns it, and drops Missing,
  // which the source lacks. Root is not in the map, so only the line already in the merged file
  // stays.
  environment_.SetOsKind(env::Win95);
  ASSERT_TRUE(WriteFileBytes(ServerMap(),
                             "[Install_]\r\nInstall=\r\n"
                             "[ScheduleUpdate]\r\nCadrelle=\r\nCadrelle\\$(LANGUAGE)=\r\nInstall=\r\n"
                             "[Drivers]\r\nDrivers\\$(OS)=\r\nCadrelle=\r\nMissing=\r\n"));
  const std::string source = scratch_.Path("source.ini");
  ASSERT_TRUE(WriteFileBytes(source,
                             "[Root]\r\nversions.ini=1.0.0.0;1;0;c\r\n"
                             "[Install]\r\nInstall\\a.dll=1.0.0.0;1;10;c\r\n"
                             "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1;2;3;c\r\n"
                             "[Cadrelle]\r\nCadrelle\\Cadrelle.exe=1;2;3;c\r\n"
                             "[Cadrelle\\FRENCH]\r\nCadrelle\\FRENCH\\gelvane.dll=1;2;3;c\r\n"
                             "[Drivers\\Win95]\r\nDrivers\\Win95\\a.drv=1;2;3;c\r\n"
                             "[Drivers\\WinNT_2000]\r\nDrivers\\WinNT_2000\\a.sys=1;2;3;c\r\n"));
  ASSERT_TRUE(WriteFileBytes(Merged(), "[Root]\r\n"));
  EXPECT_TRUE(AppendOtherSetSections(environment_, Merged(), "Install_", source));
  EXPECT_EQ(ReadFileBytes(Merged()),
            "[Root]\r\n"
            "[Cadrelle]\r\nCadrelle\\Cadrelle.exe=1;2;3;c\r\n"
            "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1;2;3;c\r\n"
            "[Drivers\\Win95]\r\nDrivers\\Win95\\a.drv=1;2;3;c\r\n");
}

// A set the installed catalogue never had (it came with a newer release)
// comes from the catalogue that lists it, each key with the line of what
// lies in the installation: nothing there, no line; a directory with nothing
// there, no section. A section the installed catalogue has stays its own.
TEST_F(SelectionFolders, AppendOtherSetSectionsDescribesWhatIsThereForANewSet) {
  // The installed catalogue has no Cadrelle or Drivers\Win95 section, so their keys come from the
  // listing catalogue, each measured through the callback. The key absent from the disk gets no
  // line, and Drivers\Win95, whose only file is absent, gets no section at all. Cadrelle\ENGLISH
  // exists in the installed catalogue, so its "old" line is kept and the listing's line for it is
  // never used.
  environment_.SetOsKind(env::Win95);
  ASSERT_TRUE(WriteFileBytes(ServerMap(),
                             "[Install_]\r\nInstall=\r\n"
                             "[ScheduleUpdate]\r\nCadrelle=\r\nCadrelle\\$(LANGUAGE)=\r\n"
                             "[Drivers]\r\nDrivers\\$(OS)=\r\n"));
  const std::string installed = scratch_.Path("installed.ini");
  ASSERT_TRUE(WriteFileBytes(installed,
                             "[Root]\r\nversions.ini=1.0.0.0;1;0;c\r\n"
                             "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1;2;3;old\r\n"));
  const std::string listing = scratch_.Path("listing.ini");
  ASSERT_TRUE(WriteFileBytes(listing,
                             "[Root]\r\nversions.ini=2.0.0.0;1;0;c\r\n"
                             "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=2;2;3;new\r\n"
                             "[Cadrelle]\r\n"
                             "Cadrelle\\Cadrelle.exe=2.0.0.0;9;100;same\r\n"
                             "Cadrelle\\older.dll=2.0.0.0;9;100;newer\r\n"
                             "Cadrelle\\absent.txt=NA;9;5;x\r\n"
                             "Cadrelle\\..\\maker.key=NA;9;5;x\r\n"
                             "Elsewhere\\Cadrelle.exe=NA;9;5;x\r\n"
                             "[Drivers\\Win95]\r\nDrivers\\Win95\\a.drv=1;2;3;c\r\n"));
  // Stands for the installation: only these two keys are on the disk.
  const std::map<std::string, FileOnDisk> disk = {
      {"Cadrelle\\Cadrelle.exe", {"1.0.0.0", 5, 100, "same"}},
      {"Cadrelle\\older.dll", {"1.0.0.0", 5, 90, "older"}},
  };
  std::vector<std::string> asked;
  // Records each key it is asked about and returns std::nullopt when the key is not on the disk;
  // otherwise ValueForFileOnDisk builds the line from the listed value and the disk's facts.
  const LineOfInstalledFile measure = [&](const std::string& key, std::string_view listed)
      -> std::optional<std::string> {
    asked.push_back(key);
    auto file = disk.find(key);
    if (file == disk.end()) return std::nullopt;
    return ValueForFileOnDisk(listed, file->second);
  };
  std::vector<std::string> reported;
  auto report = [&](const std::string& path) { reported.push_back(path); };
  ASSERT_TRUE(WriteFileBytes(Merged(), "[Root]\r\n"));
  EXPECT_TRUE(AppendOtherSetSections(environment_, Merged(), "Install_", installed, report,
                                     "Install_", listing, measure));
  EXPECT_EQ(ReadFileBytes(Merged()),
            "[Root]\r\n"
            "[Cadrelle]\r\n"
            "Cadrelle\\Cadrelle.exe=2.0.0.0;9;100;same\r\n"
            "Cadrelle\\older.dll=1.0.0.0;5;90;older\r\n"
            "[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1;2;3;old\r\n");
  // The two keys refused by the path checks are never measured, and the key of Cadrelle\ENGLISH is
  // never asked about because the installed catalogue already has that section.
  EXPECT_EQ(asked, (std::vector<std::string>{"Cadrelle\\Cadrelle.exe", "Cadrelle\\older.dll",
                                             "Cadrelle\\absent.txt", "Drivers\\Win95\\a.drv"}));
  // One report each for Cadrelle\..\maker.key and Elsewhere\Cadrelle.exe.
  EXPECT_EQ(reported.size(), 2u);

  // Without a listing catalogue such a set is left out, as before.
  ASSERT_TRUE(WriteFileBytes(Merged(), "[Root]\r\n"));
  EXPECT_TRUE(AppendOtherSetSections(environment_, Merged(), "Install_", installed));
  EXPECT_EQ(ReadFileBytes(Merged()),
            "[Root]\r\n[Cadrelle\\ENGLISH]\r\nCadrelle\\ENGLISH\\gelvane.dll=1;2;3;old\r\n");
}

TEST_F(SelectionFolders, SelectComponentsKeepsLocalLinesOfUnchangedFiles) {
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nInstall=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(),
                             "[Install]\r\nInstall\\a.dll=1.0.0.2;1;10;new\r\n"
                             "Install\\b.dll=1.0.0.0;1;20;same\r\n"
                             "Install\\c.dll=1.0.0.0;1;300;added\r\n"));
  ASSERT_TRUE(WriteFileBytes(Local(),
                             "[install]\r\nINSTALL\\B.DLL=1.0.0.0;1;20;local\r\n"
                             "Install\\a.dll=1.0.0.1;1;10;old\r\n"));
  TextList selected{"earlier"};
  int64_t total = 5;
  EXPECT_TRUE(SelectComponents(environment_, Merged(), selected, "Install_", total));
  // c.dll is new to this computer: selected, counted and listed like a newer file.
  EXPECT_EQ(selected, (TextList{"earlier", "Install\\c.dll", "Install\\a.dll"}));
  EXPECT_EQ(total, 5 + 300 + 10);
  EXPECT_EQ(ReadFileBytes(Merged()),
            "[Install]\r\n"
            "Install\\c.dll=1.0.0.0;1;300;added\r\n"
            "Install\\b.dll=1.0.0.0;1;20;local\r\n"
            "Install\\a.dll=1.0.0.2;1;10;new\r\n");
  EXPECT_EQ(ReadFileBytes(CopyLog()), "Install\\c.dll\r\nInstall\\a.dll\r\n");
}

// A key whose installed copy could not be used is fetched whatever the
// versions say: the server's line and a copy-log line, as for a newer file.
TEST_F(SelectionFolders, ForcedKeysAreSelectedWhateverTheirVersions) {
  // KeySet matching ignores case, as the INSTALL\A.DLL row shows. A forced key is selected even
  // when its entry is equal or the server's is older, with the server's size of 10 counted. A
  // forced key the server lacks gets no selection and no line at all, not even the local one.
  struct Case {
    const char* name;
    const char* server;  // the value of Install\a.dll on the server (nullptr: no key)
    const char* local;   // and in the local catalogue (nullptr: no key)
    KeySet forced;
    bool selected;
    const char* merged;  // the line of Install\a.dll in tempvers.ini (nullptr: none)
  } cases[] = {
      {"same entry, forced", "1.0.0.1;5;10;same", "1.0.0.1;5;10;same", {"Install\\a.dll"}, true,
       "Install\\a.dll=1.0.0.1;5;10;same\r\n"},
      {"same entry, not forced", "1.0.0.1;5;10;same", "1.0.0.1;5;10;same", {}, false,
       "Install\\a.dll=1.0.0.1;5;10;same\r\n"},
      {"server older, forced: the server's line", "1.0.0.0;1;10;server", "1.0.0.2;9;12;local",
       {"Install\\a.dll"}, true, "Install\\a.dll=1.0.0.0;1;10;server\r\n"},
      {"forced in another case", "1.0.0.1;5;10;same", "1.0.0.1;5;10;local", {"INSTALL\\A.DLL"},
       true, "Install\\a.dll=1.0.0.1;5;10;same\r\n"},
      // The selection goes through the server's keys: no size, no line.
      {"forced, key missing on the server", nullptr, "1.0.0.1;5;10;local", {"Install\\a.dll"},
       false, nullptr},
      {"another key forced", "1.0.0.1;5;10;same", "1.0.0.1;5;10;local", {"Install\\b.dll"},
       false, "Install\\a.dll=1.0.0.1;5;10;local\r\n"},
  };
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nInstall=\r\n"));
  for (const Case& c : cases) {
    ::DeleteFileA(Merged().c_str());
    ::DeleteFileA(CopyLog().c_str());
    // other.dll is equal on both sides and never selected, yet its line must still appear in every
    // merged file.
    std::string server = "[Install]\r\nInstall\\other.dll=1.0.0.1;5;7;o\r\n";
    if (c.server) server += std::string("Install\\a.dll=") + c.server + "\r\n";
    ASSERT_TRUE(WriteFileBytes(Server(), server));
    std::string local = "[Install]\r\nInstall\\other.dll=1.0.0.1;5;7;o\r\n";
    if (c.local) local += std::string("Install\\a.dll=") + c.local + "\r\n";
    ASSERT_TRUE(WriteFileBytes(Local(), local));
    TextList selected;
    int64_t total = 0;
    EXPECT_EQ(SelectComponents(environment_, Merged(), selected, "Install_", total, {}, c.forced),
              c.selected)
        << c.name;
    EXPECT_EQ(selected, c.selected ? TextList{"Install\\a.dll"} : TextList{}) << c.name;
    EXPECT_EQ(total, c.selected ? 10 : 0) << c.name;
    const std::string merged = ReadFileBytes(Merged());
    EXPECT_NE(merged.find("Install\\other.dll=1.0.0.1;5;7;o\r\n"), std::string::npos) << c.name;
    if (c.merged)
      EXPECT_NE(merged.find(c.merged), std::string::npos) << c.name << "\n" << merged;
    else
      EXPECT_EQ(merged.find("a.dll"), std::string::npos) << c.name << "\n" << merged;
    EXPECT_EQ(ReadFileBytes(CopyLog()), c.selected ? "Install\\a.dll\r\n" : "") << c.name;
  }
}

// The higher local version wins even though the server's time is later. With nothing selected the
// result is false, yet the kept local line is still written; the copy log is only created once a
// key is selected.
TEST_F(SelectionFolders, SelectComponentsWithNothingNewerIsFalseButWritesEveryLine) {
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nInstall=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(), "[Install]\r\nInstall\\a.dll=1.0.0.0;9;10;server\r\n"));
  ASSERT_TRUE(WriteFileBytes(Local(), "[Install]\r\nInstall\\a.dll=1.0.0.1;1;10;local\r\n"));
  TextList selected;
  int64_t total = 0;
  EXPECT_FALSE(SelectComponents(environment_, Merged(), selected, "Install_", total));
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(total, 0);
  EXPECT_EQ(ReadFileBytes(Merged()), "[Install]\r\nInstall\\a.dll=1.0.0.1;1;10;local\r\n");
  EXPECT_EQ(::GetFileAttributesA(CopyLog().c_str()), INVALID_FILE_ATTRIBUTES);
}

// Without the group in the map, nothing is selected, the total keeps its starting 3, and neither
// output file is created.
TEST_F(SelectionFolders, SelectComponentsMissingGroupWritesNothing) {
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Other]\r\nInstall=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(), "[Install]\r\nInstall\\a.dll=1;1;1;1\r\n"));
  TextList selected;
  int64_t total = 3;
  EXPECT_FALSE(SelectComponents(environment_, Merged(), selected, "Install_", total));
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(total, 3);
  EXPECT_EQ(::GetFileAttributesA(Merged().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(::GetFileAttributesA(CopyLog().c_str()), INVALID_FILE_ATTRIBUTES);
}

// "no equals" reads as a key with an empty name, so it is reported as "". Keys are reported in
// reverse file order, and ..\Windows is refused as a directory before its section is read, so its
// key is never reported.
TEST_F(SelectionFolders, UnsafeKeysAndDirectoriesAreSkippedAndReported) {
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nInstall=\r\n..\\Windows=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(),
                             "[Install]\r\n"
                             "Install\\a.dll=1;1;10;c\r\n"
                             "Install\\..\\..\\evil.dll=1;1;10;c\r\n"
                             "C:\\evil.dll=1;1;10;c\r\n"
                             "no equals\r\n"
                             "[..\\Windows]\r\n"
                             "..\\Windows\\evil.dll=1;1;10;c\r\n"));
  std::vector<std::string> reported;
  UnsafePathReport report = [&](const std::string& path) { reported.push_back(path); };
  TextList selected;
  int64_t total = 0;
  EXPECT_TRUE(SelectComponents(environment_, Merged(), selected, "Install_", total, report));
  EXPECT_EQ(selected, TextList{"Install\\a.dll"});
  EXPECT_EQ(total, 10);
  EXPECT_EQ(ReadFileBytes(Merged()), "[Install]\r\nInstall\\a.dll=1;1;10;c\r\n");
  EXPECT_EQ(ReadFileBytes(CopyLog()), "Install\\a.dll\r\n");
  EXPECT_EQ(reported, (std::vector<std::string>{"", "C:\\evil.dll", "Install\\..\\..\\evil.dll",
                                                "..\\Windows"}));

  reported.clear();
  TextList listed;
  ListComponentFiles(environment_.WorkFolder(), listed, "Install_", "ENGLISH", report);
  EXPECT_EQ(listed, TextList{"Install\\a.dll"});
  // Listing reads the same catalogue and refuses the same four paths.
  EXPECT_EQ(reported.size(), 4u);
}

TEST_F(SelectionFolders, ListComponentFilesOrder) {
  // $(LANGUAGE) without "=" is still taken as a directory, and C= after the blank line is never
  // read.
  ASSERT_TRUE(WriteFileBytes(ServerMap(), "[Install_]\r\nA=\r\n$(LANGUAGE)\r\nB=\r\n\r\nC=\r\n"));
  ASSERT_TRUE(WriteFileBytes(Server(),
                             "[A]\r\nA\\a1=1\r\nA\\a2=1\r\n"
                             "[B]\r\nB\\b1=1\r\n"
                             "[ENGLISH]\r\nENGLISH\\e1=1\r\n"
                             "[C]\r\nC\\c1=1\r\n"));
  TextList list{"first"};
  ListComponentFiles(environment_.WorkFolder(), list, "Install_", "ENGLISH");
  // Directories in map order (the empty line ends the set), keys reversed.
  EXPECT_EQ(list, (TextList{"first", "A\\a2", "A\\a1", "ENGLISH\\e1", "B\\b1"}));
}

// Bound to its folder, the set takes only "Install_" and what lies below
// it: the client's folder named in the set is skipped, reported once by
// each reader, and still recorded through the set that owns it.
TEST_F(SelectionFolders, ASetBoundToItsFolderSkipsDirectoriesOutsideIt) {
  // With Install_ as the last argument, only Install_ and the paths below it are read, case
  // folded, so install_\ENGLISH stays in and Cadrelle and Install_x are skipped. The selection and
  // the listing each report both skipped directories, which gives four reports in all.
  ASSERT_TRUE(WriteFileBytes(ServerMap(),
                             "[Install_]\r\nInstall_=\r\nCadrelle=\r\ninstall_\\$(LANGUAGE)=\r\nInstall_x=\r\n"
                             "[ScheduleUpdate]\r\nCadrelle=\r\n"));
  const std::string catalogueText =
      "[Root]\r\nversions.ini=1.0.0.0;1;0;c\r\n"
      "[Install_]\r\nInstall_\\a.dl_=1.0.0.0;1;10;c\r\n"
      "[Cadrelle]\r\nCadrelle\\lz32.dll=1.0.0.9;1;7;c\r\n"
      "[install_\\ENGLISH]\r\ninstall_\\ENGLISH\\b.dl_=1.0.0.0;1;5;c\r\n"
      "[Install_x]\r\nInstall_x\\c.dl_=1.0.0.0;1;3;c\r\n";
  ASSERT_TRUE(WriteFileBytes(Server(), catalogueText));
  std::vector<std::string> reported;
  UnsafePathReport report = [&](const std::string& path) { reported.push_back(path); };

  TextList selected;
  int64_t total = 0;
  EXPECT_TRUE(SelectComponents(environment_, Merged(), selected, "Install_", total, report, {},
                               nullptr, "Install_"));
  EXPECT_EQ(selected, (TextList{"Install_\\a.dl_", "install_\\ENGLISH\\b.dl_"}));
  EXPECT_EQ(ReadFileBytes(CopyLog()), "Install_\\a.dl_\r\ninstall_\\ENGLISH\\b.dl_\r\n");
  EXPECT_EQ(ReadFileBytes(Merged()).find("lz32"), std::string::npos);

  TextList listed;
  ListComponentFiles(environment_.WorkFolder(), listed, "Install_", "ENGLISH", report, "Install_");
  EXPECT_EQ(listed, (TextList{"Install_\\a.dl_", "install_\\ENGLISH\\b.dl_"}));
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "Cadrelle (a directory of the set outside Install_)",
                          "Install_x (a directory of the set outside Install_)",
                          "Cadrelle (a directory of the set outside Install_)",
                          "Install_x (a directory of the set outside Install_)"}));

  // The client's folder keeps its lines through its own set.
  const std::string source = scratch_.Path("bound-source.ini");
  ASSERT_TRUE(WriteFileBytes(source, catalogueText));
  ASSERT_TRUE(WriteFileBytes(Merged(), "[Root]\r\n"));
  // Bound the same way, AppendOtherSetSections writes Cadrelle through the ScheduleUpdate set that
  // names it, and leaves out the component group's own directories.
  EXPECT_TRUE(AppendOtherSetSections(environment_, Merged(), "Install_", source, report, "Install_"));
  EXPECT_EQ(ReadFileBytes(Merged()), "[Root]\r\n[Cadrelle]\r\nCadrelle\\lz32.dll=1.0.0.9;1;7;c\r\n");

  // Unbound, as before: every directory of the set is read.
  TextList unbound;
  ListComponentFiles(environment_.WorkFolder(), unbound, "Install_", "ENGLISH");
  // Unbound, all four directories of the set are read, one key each.
  EXPECT_EQ(unbound.size(), 4u);
}

}  // namespace
}  // namespace catalogue
