// The programs' first step limits the search for libraries asked for by
// name. Its own test program: the limit holds for the rest of the process.
#include "win32/system_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/scratch.h"
#include "win32/app.h"
#include "win32/handles.h"

namespace {

// A probe library put under a name no system has, in a folder of the search.
class PlacedLibrary {
 public:
  PlacedLibrary(const std::string& folder, const char* name) : path_(folder + "\\" + name) {
    const std::string probe =
        testing_support::WinePath(std::getenv("QV_BUILD")) + "\\client\\probe_gelvane.dll";
    copied_ = ::CopyFileA(probe.c_str(), path_.c_str(), FALSE) != 0;
  }
  ~PlacedLibrary() { ::DeleteFileA(path_.c_str()); }
  bool Copied() const { return copied_; }

 private:
  std::string path_;
  bool copied_ = false;
};

// Loaded by name, and let go again; whether it was found.
bool LoadsByName(const char* name) {
  win32::Module library(::LoadLibraryA(name));
  return static_cast<bool>(library);
}

TEST(LibrarySearch, AfterTheLimitNeitherTheProgramsNorTheCurrentFolderIsSearched) {
  testing_support::ScratchFolder scratch;
  PlacedLibrary inCurrent(scratch.Path(), "qvsearch_current.dll");
  PlacedLibrary besideProgram(win32::ProgramFolder(), "qvsearch_program.dll");
  ASSERT_TRUE(inCurrent.Copied());
  ASSERT_TRUE(besideProgram.Copied());
  char before[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryA(scratch.Path().c_str()));
  // Without the limit the search by name finds both.
  EXPECT_TRUE(LoadsByName("qvsearch_current.dll"));
  EXPECT_TRUE(LoadsByName("qvsearch_program.dll"));
  win32::LimitLibrarySearch();
  EXPECT_FALSE(LoadsByName("qvsearch_current.dll"));
  EXPECT_FALSE(LoadsByName("qvsearch_program.dll"));
  // The system's own libraries still load by name, and ours by full path.
  EXPECT_TRUE(LoadsByName("version.dll"));
  EXPECT_TRUE(win32::Module(win32::LoadSystemLibrary("netapi32.dll")));
  ::SetCurrentDirectoryA(before);
}

}  // namespace
