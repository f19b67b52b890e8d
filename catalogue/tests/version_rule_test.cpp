/*
 * Checks ServerEntryIsNewer against a table of server and local catalogue entries. It also checks
 * that CompareVersionNumbers gives the opposite sign when its arguments swap, over well-formed and
 * malformed version texts.
 */
#include "catalogue/version_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace catalogue {
namespace {

// Builds an entry text with the given version and file time as its first two fields. The last two
// fields are the same in every case, so only version and time vary.
std::string Value(const char* version, const char* fileTime) {
  return std::string(version) + ";" + fileTime + ";100;1234abcd";
}

TEST(VersionRule, ServerEntryIsNewer) {
  struct Case {
    const char* name;
    const char* serverVersion;
    const char* serverTime;
    const char* localVersion;
    const char* localTime;
    // The expected result. Rows such as "time is unsigned 64-bit" expect "-1" to count as later
    // than 9223372036854775807, and "big parts" expects a version part beyond 32 bits to compare
    // correctly.
    bool newer;
  } cases[] = {
      {"numbers, not text", "1.0.0.10", "5", "1.0.0.9", "5", true},
      {"numbers, not text (lower)", "1.2.0.0", "5", "1.10.0.0", "5", false},
      {"equal versions, time one later", "1.0.0.1", "10000001", "1.0.0.1", "10000000", true},
      {"equal versions, time earlier", "1.0.0.1", "9999999", "1.0.0.1", "10000000", false},
      {"equal versions, time equal", "1.0.0.1", "10000000", "1.0.0.1", "10000000", false},
      {"higher version with earlier time", "2.0.0.0", "1", "1.0.0.0", "9", true},
      {"lower version with later time", "1.0.0.0", "9", "2.0.0.0", "1", false},
      {"both NA, server later", "NA", "9", "NA", "1", true},
      {"both NA, server earlier", "NA", "1", "NA", "9", false},
      {"server N, local differs", "NA", "9", "1.0.0.0", "1", false},
      {"server N against higher number text", "N2", "9", "NA", "1", false},
      {"lower-case n compared by numbers", "na", "1", "0.0.0.0", "1", false},
      {"lower-case n against n, later", "na", "9", "na", "1", true},
      {"numbered server over local NA", "1.0.0.0", "1", "NA", "9", true},
      {"zero server over local NA: texts differ", "0.0.0.0", "9", "NA", "1", false},
      {"five numbers: the fifth counts", "1.0.0.0.1", "1", "1.0.0.0", "1", true},
      {"three numbers: missing part is 0", "1.0.1", "1", "1.0.0.9", "1", true},
      {"same numbers, different text, later", "1.0", "9", "1.0.0.0", "1", false},
      {"time is unsigned 64-bit", "1.0.0.1", "-1", "1.0.0.1", "9223372036854775807", true},
      {"big parts", "1.0.0.4294967296", "1", "1.0.0.4294967295", "1", true},
  };
  for (const auto& c : cases) {
    CatalogueEntry server(Value(c.serverVersion, c.serverTime));
    CatalogueEntry local(Value(c.localVersion, c.localTime));
    // All rows share one test, so the row name is streamed into the failure message to show which
    // case failed.
    EXPECT_EQ(ServerEntryIsNewer(server, local), c.newer) << c.name;
  }
}

TEST(VersionRule, CompareVersionNumbersIsAntisymmetric) {
  const char* versions[] = {"", "NA", "1", "1.0", "1.0.0.0", "1.0.0.0.0.1", "2.0.0.0", "1.10.0.0",
                            "1.2.0.0", "-1.0.0.0", "1..0.0", "x.y.z"};
  // Covers every ordered pair, including each version with itself, where the result must be 0.
  // Empty, negative and non-numeric texts are among them.
  for (const char* a : versions)
    for (const char* b : versions)
      EXPECT_EQ(CompareVersionNumbers(a, b), -CompareVersionNumbers(b, a)) << a << " vs " << b;
}

}  // namespace
}  // namespace catalogue
