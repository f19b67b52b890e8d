// Where expanded files go: the text rules alone.
#include "install/expansion_target.h"

#include <gtest/gtest.h>

namespace {

TEST(ExpandedTarget, TheRulesTable) {
  struct Case {
    const char* entry;
    const char* expanded;
    const char* target;
  } cases[] = {
      {"INSTALL_\\SUB\\FILE.DL_", "C:\\W\\INSTALL_\\SUB\\FILE.DLL", "INSTALL\\SUB\\FILE.DLL"},
      {"install_\\sub\\file.dl_", "C:\\W\\install_\\sub\\file.dll", "INSTALL\\SUB\\FILE.DLL"},
      {"INSTALL_\\README._", "C:\\W\\INSTALL_\\README", "INSTALL\\README"},
      // Wine keeps the dot when the header names no missing character.
      {"INSTALL_\\README._", "C:\\W\\INSTALL_\\README.", "INSTALL\\README"},
      {"INSTALL_\\A._", "C:\\W\\INSTALL_\\A.C", "INSTALL\\A.C"},
      {"DRIVER.DL_", "C:\\W\\DRIVER.DLL", "DRIVER.DLL"},
      {"INSTALL_\\INSTALL_\\X.TX_", "C:\\W\\INSTALL_\\INSTALL_\\X.TXT", "INSTALL\\INSTALL\\X.TXT"},
      // A dotted folder: only the file name is cut.
      {"INSTALL_\\V1.2\\README._", "C:\\W\\INSTALL_\\V1.2\\README.", "INSTALL\\V1.2\\README"},
      // An uncompressed file keeps its name.
      {"INSTALL_\\PLAIN.TXT", "C:\\W\\INSTALL_\\PLAIN.TXT", "INSTALL\\PLAIN.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(install::ExpandedTarget(c.entry, c.expanded), c.target) << c.entry;
}

TEST(ExpandedTarget, TheWorkFoldersOwnPathIsNeverTouched) {
  // The expanded name carries the whole path: dots and "install_" in the work
  // folder must not move the target.
  EXPECT_EQ(install::ExpandedTarget("INSTALL_\\README._",
                                    "C:\\Users\\first.last\\install_\\DUVERUR\\INSTALL_\\README."),
            "INSTALL\\README");
}

TEST(CatalogueTarget, UnderscoresOfTheNameOnly) {
  EXPECT_EQ(install::CatalogueTarget("versions.in_", "C:\\a_b\\versions.ini"), "versions.ini");
  EXPECT_EQ(install::CatalogueTarget("directories.in_", "directories.ini"), "directories.ini");
  EXPECT_EQ(install::CatalogueTarget("versions.in_", ""), "versions.in_");
}

}  // namespace
