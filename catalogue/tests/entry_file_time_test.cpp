#include "catalogue/entry_file_time.h"
#include "catalogue/version_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace catalogue {
namespace {

// The time rule compares file times as unsigned 64-bit numbers; the system's
// CompareFileTime must agree on the values where halves and signs matter.
TEST(EntryFileTime, OrderAgreesWithCompareFileTime) {
  const char* times[] = {"0", "1", "4294967295", "4294967296", "125911584000000000",
                         "9223372036854775807", "-1"};
  for (const char* a : times) {
    for (const char* b : times) {
      CatalogueEntry x(std::string("v;") + a + ";0;0");
      CatalogueEntry y(std::string("v;") + b + ";0;0");
      FILETIME fx = EntryFileTime(x), fy = EntryFileTime(y);
      int expected = x.FileTime() < y.FileTime() ? -1 : (x.FileTime() > y.FileTime() ? 1 : 0);
      EXPECT_EQ(::CompareFileTime(&fx, &fy), expected) << a << " vs " << b;
    }
  }
}

// Between equal version texts the server's entry wins exactly when
// CompareFileTime calls its time later, numbered or "NA" alike.
TEST(EntryFileTime, TimeRuleIsCompareFileTimeReturningOne) {
  const char* times[] = {"0", "1", "4294967295", "4294967296", "125911584000000000",
                         "125911584010000000", "9223372036854775807", "-1"};
  for (const char* version : {"1.0.0.1", "NA"}) {
    for (const char* a : times) {
      for (const char* b : times) {
        CatalogueEntry server(std::string(version) + ";" + a + ";0;0");
        CatalogueEntry local(std::string(version) + ";" + b + ";0;0");
        FILETIME fs = EntryFileTime(server), fl = EntryFileTime(local);
        EXPECT_EQ(ServerEntryIsNewer(server, local), ::CompareFileTime(&fs, &fl) == 1)
            << version << ": " << a << " vs " << b;
      }
    }
  }
}

}  // namespace
}  // namespace catalogue
