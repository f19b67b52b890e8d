// The catalogue the installation receives after a run that did not fetch
// everything, the copy log without the files that did not arrive, and the
// check of the server's catalogue.
#include <gtest/gtest.h>

#include "client/installed_catalogue.h"

namespace client {
namespace {

using catalogue::CatalogueIndex;

// The catalogue as merged for the run: every entry at the server's newer version, plus new.dl_ and
// an ENGLISH section that kLocal lacks.
const char kMerged[] =
    "[Root]\r\n"
    "versions.ini=2.0.0.0;5;0;       0\r\n"
    "[Install_]\r\n"
    "Install_\\a.dl_=2.0.0.0;9;10;aaaa\r\n"
    "Install_\\b.dl_=2.0.0.0;9;10;bbbb\r\n"
    "Install_\\c.dl_=2.0.0.0;9;10;cccc\r\n"
    "Install_\\new.dl_=2.0.0.0;9;10;nnnn\r\n"
    "[Install_\\ENGLISH]\r\n"
    "Install_\\ENGLISH\\x.tx_=NA;1;2;xxxx\r\n";

// The installation's catalogue before the run: older lines for a, b and c only, and no new.dl_.
const char kLocal[] =
    "[Root]\r\n"
    "versions.ini=1.0.0.0;4;0;       0\r\n"
    "[Install_]\r\n"
    "Install_\\a.dl_=1.0.0.0;8;10;aaa1\r\n"
    "Install_\\b.dl_=1.0.0.0;8;10;bbb1\r\n"
    "Install_\\c.dl_=1.0.0.0;8;10;ccc1\r\n";

TEST(InstalledCatalogue, EverythingFetchedLeavesTheMergedCatalogueAsItIs) {
  EXPECT_EQ(KeepLocalLinesFor(kMerged, CatalogueIndex::FromText(kLocal), {}), kMerged);
}

TEST(InstalledCatalogue, UnfetchedKeysKeepTheirOldLinesOrNone) {
  std::string result = KeepLocalLinesFor(kMerged, CatalogueIndex::FromText(kLocal),
                                         {"install_\\C.DL_", "Install_\\new.dl_"});
  EXPECT_EQ(result,
            "[Root]\r\n"
            "versions.ini=1.0.0.0;4;0;       0\r\n"
            "[Install_]\r\n"
            "Install_\\a.dl_=2.0.0.0;9;10;aaaa\r\n"
            "Install_\\b.dl_=2.0.0.0;9;10;bbbb\r\n"
            "Install_\\c.dl_=1.0.0.0;8;10;ccc1\r\n"
            "[Install_\\ENGLISH]\r\n"
            "Install_\\ENGLISH\\x.tx_=NA;1;2;xxxx\r\n")
      << result;
}

TEST(InstalledCatalogue, WithoutALocalCatalogueTheStampAndUnfetchedKeysAreDropped) {
  // With an empty local catalogue there is no old line to restore, so b.dl_ and the stamp both
  // vanish while the fetched a.dl_ stays.
  std::string result =
      KeepLocalLinesFor(kMerged, CatalogueIndex::FromText(""), {"Install_\\b.dl_"});
  EXPECT_EQ(result.find("versions.ini="), std::string::npos) << result;
  EXPECT_EQ(result.find("b.dl_"), std::string::npos) << result;
  EXPECT_NE(result.find("Install_\\a.dl_=2.0.0.0"), std::string::npos) << result;
}

TEST(InstalledCatalogue, TheCopyLogLosesTheUnfetchedFilesOnly) {
  // Only the listed name goes, matched without regard to case, and the other lines keep their
  // order and line endings.
  EXPECT_EQ(WithoutListedFiles("Install_\\a.dl_\r\nInstall_\\b.dl_\r\nInstall_\\c.dl_\r\n",
                               {"INSTALL_\\B.DL_"}),
            "Install_\\a.dl_\r\nInstall_\\c.dl_\r\n");
  EXPECT_EQ(WithoutListedFiles("", {"x"}), "");
}

// A catalogue counts only with a [Root] versions.ini entry whose value has a version and all four
// fields; section and key case do not matter.
TEST(InstalledCatalogue, AServerCatalogueNeedsAWholeStamp) {
  struct Case {
    const char* text;
    bool usable;
  } cases[] = {
      {kMerged, true},
      {"[root]\r\nVERSIONS.INI=1.0.0.0;1;2;       0\r\n", true},
      {"<html><body>404 Not Found</body></html>\r\n", false},
      {"[Root]\r\ndirectories.in_=NA;0;1;   1\r\n", false},
      {"[Root]\r\nversions.ini=1.0.0.0\r\n", false},
      {"[Root]\r\nversions.ini=;1;2;3\r\n", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsUsableServerCatalogue(CatalogueIndex::FromText(c.text)), c.usable) << c.text;
}

}  // namespace
}  // namespace client
