/*
 * Tests ValueForFileOnDisk, which turns a file's description into a catalogue value
 * "version;time;size;crc". It returns the listed value unchanged only when the listed size and the
 * CRC text, compared exactly as written, both match the file. Otherwise it builds the value from
 * the file itself, writing "NA" for an empty version.
 */
#include "catalogue/file_on_disk.h"

#include <gtest/gtest.h>

namespace catalogue {
namespace {

TEST(FileOnDisk, TheListedLineOnlyForTheBytesItLists) {
  // The four fields are given in the order the value prints them: version, file time, size and CRC
  // text.
  const FileOnDisk program{"1.0.0.0", 132100000000000000ull, 4096, "1a2b3c4d"};
  // The CRC text is blank-padded to eight characters, so the listed "c" in a later case differs
  // from it and is not matched.
  const FileOnDisk noVersion{"", 5, 10, "       c"};
  struct Case {
    const char* name;
    const char* listed;
    FileOnDisk file;
    const char* value;
  } cases[] = {
      {"the maker's copy: its version and time kept", "2.0.0.0;132300000000000000;4096;1a2b3c4d",
       program, "2.0.0.0;132300000000000000;4096;1a2b3c4d"},
      {"an older copy: described as it is", "2.0.0.0;132300000000000000;5000;99999999", program,
       "1.0.0.0;132100000000000000;4096;1a2b3c4d"},
      {"same size, other bytes", "2.0.0.0;132300000000000000;4096;1a2b3c4e", program,
       "1.0.0.0;132100000000000000;4096;1a2b3c4d"},
      {"same bytes, other size listed", "2.0.0.0;1;4095;1a2b3c4d", program,
       "1.0.0.0;132100000000000000;4096;1a2b3c4d"},
      // The CRC is compared as the download check compares it: as written.
      {"CRC padded otherwise", "NA;1;10;c", noVersion, "NA;5;10;       c"},
      {"no version resource", "3.0.0.0;9;11;       c", noVersion, "NA;5;10;       c"},
      {"a listed size below zero never matches", "NA;1;-1;1a2b3c4d",
       FileOnDisk{"", 1, 18446744073709551615ull, "1a2b3c4d"},
       "NA;1;18446744073709551615;1a2b3c4d"},
      {"a malformed listed value", "garbage", program, "1.0.0.0;132100000000000000;4096;1a2b3c4d"},
  };
  // A listed size of -1 is not matched with 18446744073709551615, and a malformed listed value
  // falls back to the file's own description.
  for (const Case& c : cases) EXPECT_EQ(ValueForFileOnDisk(c.listed, c.file), c.value) << c.name;
}

}  // namespace
}  // namespace catalogue
