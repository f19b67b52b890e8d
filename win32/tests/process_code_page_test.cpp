// The code page of the process as the text walk sees it.
#include <windows.h>

#include <gtest/gtest.h>

#include "testing/code_page.h"
#include "win32/code_page_text.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace testing_support::shift_jis;

// In whatever code page the run has (1252, and 932 in the second run).
TEST(ProcessCodePage, LeadBytesAreTheSystems) {
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(ProcessLeadBytes().IsLead(static_cast<char>(byte)),
              ::IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE)
        << byte;
}

class ProcessCodePage932 : public testing_support::CodePage932Test {};

TEST_F(ProcessCodePage932, TheDefaultsAreShiftJis) {
  EXPECT_TRUE(ProcessLeadBytes().IsLead('\x95'));
  EXPECT_EQ(FindLastChar("a\\" + kHyou, kBackslash), 1u);
  EXPECT_EQ(FoldCase(kA), kA);
}

TEST_F(ProcessCodePage932, FolderOfSkipsSecondBytes) {
  struct Case {
    std::string path, folder;
  } cases[] = {
      {"Install\\" + kHyou + ".dll", "Install"},
      {"C:\\" + kHyou + "\\" + kSo, "C:\\" + kHyou},
      {"C:\\a\\" + kSo, "C:\\a"},
      {kHyou, ""},
      {"C:\\a\\b.txt", "C:\\a"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace win32
