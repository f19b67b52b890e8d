/*
 * Table-driven tests pin down the catalogue's path rules: which relative paths IsSafeRelativePath
 * accepts, when a key lies below its directory, when a directory belongs to a set's folder, and
 * which names are a single folder. Each Accept* wrapper must return its predicate's verdict and
 * pass every refused path to the UnsafePathReport callback, in call order. An empty callback still
 * refuses, just silently. Keys and set directories refused for their folder are reported with a
 * note naming that folder, while paths refused by the plain path rules are reported bare.
 */
#include "catalogue/safe_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catalogue {
namespace {

// The rows cover parent parts (including ".. " and "..."), "." parts, drive and UNC roots, both
// separators, empty parts, wildcard, pipe, quote and tab characters, and device names with or
// without an extension; COM10 and console stay accepted, so only exact device names are refused.
// The two rows built with an explicit length keep their embedded NUL, so the verdict must cover
// the bytes after it: cut at the NUL, the second row would read as Install\a, a path the table
// accepts.
TEST(SafeRelativePath, Table) {
  struct Case {
    std::string path;
    bool safe;
  } cases[] = {
      {"Install\\setup.exe", true},
      {"Install\\ENGLISH\\gelvane.dll", true},
      {"versions.ini", true},
      {"Drivers\\WinNT_2000\\ENGLISH", true},
      {"Install\\file.with.dots", true},
      {"Install\\..hidden", true},  // a name that only starts with dots
      {"Install\\a b", true},
      {"Install\\\xE9t\xE9.txt", true},  // 8-bit names are names
      {"", false},
      {"..", false},
      {"..\\Windows\\win.ini", false},
      {"Install\\..\\..\\x", false},
      {"Install/../x", false},  // "/" separates too
      {"Install\\.. \\x", false},  // Windows drops the blank: ".."
      {"Install\\...\\x", false},
      {"Install\\.\\x", false},
      {"C:\\Windows\\x", false},
      {"C:x", false},  // drive-relative
      {"Install\\x:stream", false},
      {"\\Windows\\x", false},  // leading backslash
      {"\\\\server\\share\\x", false},
      {"/etc/passwd", false},
      {"Install\\\\x", false},  // empty part
      {"Install\\", false},     // empty last part
      {"Install\\*.dll", false},
      {"Install\\a?b", false},
      {"Install\\a|b", false},
      {"Install\\a<b", false},
      {"Install\\a\"b", false},
      {std::string("..\0x", 4), false},
      {std::string("Install\\a\0\\..\\..", 16), false},
      {"Install\\a\tb", false},
      {"Install\\CON", false},
      {"Install\\nul.txt", false},
      {"COM1", false},
      {"Install\\lpt9.dll", false},
      {"Install\\CONOUT$", false},
      {"Install\\COM10", true},
      {"Install\\console", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
}

// AcceptPath passes each refused path to the callback unchanged; an accepted path is not reported.
TEST(SafeRelativePath, AcceptPathReportsWhatItRefuses) {
  std::vector<std::string> reported;
  UnsafePathReport report = [&](const std::string& path) { reported.push_back(path); };
  EXPECT_TRUE(AcceptPath("Install\\a", report));
  EXPECT_FALSE(AcceptPath("..\\a", report));
  EXPECT_FALSE(AcceptPath("..\\b", {}));  // no report wired: still refused
  // Only the first refusal is recorded: the accepted path reports nothing, and the second refusal
  // had no callback to call.
  EXPECT_EQ(reported, std::vector<std::string>{"..\\a"});
}

// By these rows, a key is inside when it begins with the directory, compared case folded, followed
// by a backslash and a non-empty name at any depth; the folder itself, a longer name like
// Install_x, a forward slash and an empty directory all fail.
TEST(KeyInDirectory, Table) {
  struct Case {
    std::string key, directory;
    bool inside;
  } cases[] = {
      {"Install_\\setup.ex_", "Install_", true},
      {"INSTALL_\\SETUP.EX_", "Install_", true},  // names compare case folded
      {"Install_\\ENGLISH\\Sornet.dl_", "Install_\\ENGLISH", true},
      {"Install_\\ENGLISH\\Sornet.dl_", "Install_", true},  // a deeper file is still below
      {"maker.key", "Install_", false},
      {"versions.ini", "Install_", false},
      {"Cadrelle\\lz32.dll", "Install_", false},
      {"Install_", "Install_", false},          // the folder itself
      {"Install_\\", "Install_", false},        // no file name
      {"Install_x\\a.dl_", "Install_", false},  // a longer folder name
      {"Install\\a.dll", "Install_", false},
      {"Install_/a.dl_", "Install_", false},  // only the catalogue's own separator binds
      {"a.dl_", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsKeyInDirectory(c.key, c.directory), c.inside) << c.key << " in " << c.directory;
}

// A key outside its folder is reported with " (not in <folder>\)" appended, while Install_\..\x,
// which does begin with the folder, is refused by the path rules and reported bare.
TEST(KeyInDirectory, AcceptKeyReportsAKeyOutsideItsFolderWithTheFolder) {
  std::vector<std::string> reported;
  UnsafePathReport report = [&](const std::string& path) { reported.push_back(path); };
  EXPECT_TRUE(AcceptKey("Install_\\a.dl_", "Install_", report));
  EXPECT_FALSE(AcceptKey("maker.key", "Install_", report));
  EXPECT_FALSE(AcceptKey("Install_\\..\\x", "Install_", report));
  EXPECT_EQ(reported, (std::vector<std::string>{"maker.key (not in Install_\\)", "Install_\\..\\x"}));
}

// A set directory must be the set folder or a path below it, case folded; a trailing backslash, a
// shorter or longer name, and an empty directory or folder are refused.
TEST(DirectoryOfSet, Table) {
  struct Case {
    std::string directory, setFolder;
    bool inside;
  } cases[] = {
      {"Install_", "Install_", true},
      {"install_", "Install_", true},  // names compare case folded
      {"Install_\\ENGLISH", "Install_", true},
      {"Install_\\Drivers\\WinNT_2000", "Install_", true},
      {"Cadrelle", "Install_", false},  // the client's own folder
      {"Cadrelle\\ENGLISH", "Install_", false},
      {"Install", "Install_", false},
      {"Install_x", "Install_", false},  // a longer folder name
      {"Install_\\", "Install_", false},
      {"", "Install_", false},
      {"Install_", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDirectoryOfSet(c.directory, c.setFolder), c.inside) << c.directory << " of " << c.setFolder;
  // AcceptSetDirectory appends " (a directory of the set outside <folder>)" to each refused
  // directory.
  std::vector<std::string> reported;
  UnsafePathReport report = [&](const std::string& path) { reported.push_back(path); };
  EXPECT_TRUE(AcceptSetDirectory("Install_\\ENGLISH", "Install_", report));
  EXPECT_FALSE(AcceptSetDirectory("Cadrelle", "Install_", report));
  EXPECT_EQ(reported, (std::vector<std::string>{"Cadrelle (a directory of the set outside Install_)"}));
}

// A single folder name is one non-empty part: no separator of either kind, no drive prefix, not
// ".", ".." or ".. ", no device name and no wildcard; 8-bit letters count as letters.
TEST(SingleFolderName, Table) {
  struct Case {
    std::string name;
    bool single;
  } cases[] = {
      {"ENGLISH", true}, {"FRENCH", true}, {"german", true}, {"CHINESE_TRAD", true},
      {"\xC9SPA\xD1OL", true},  // 8-bit names are names
      {"", false},       {".", false},      {"..", false},   {".. ", false},
      {"..\\x", false},  {"x\\..", false},  {"a\\b", false}, {"a/b", false},
      {"\\x", false},   {"C:x", false},    {"C:", false},   {"CON", false},
      {"*", false},      {"E?GLISH", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSingleFolderName(c.name), c.single) << c.name;
}

}  // namespace
}  // namespace catalogue
