// The status notification table and the rule for putting the notification's
// information into its text.
#include <gtest/gtest.h>

#include <string>

#include "transfer/status_text.h"

namespace {

using transfer::FormatStatusText;
using transfer::StatusCarriesText;
using transfer::StatusInfoText;
using transfer::StatusStringId;

TEST(StatusStringId, EveryCodeOfTheTableAndOthers) {
  const struct {
    unsigned long status;
    unsigned id;
  } cases[] = {
      {10, 1037}, {11, 1038}, {20, 1039}, {21, 1040}, {30, 1041}, {31, 1041}, {40, 1041},
      {41, 1041}, {42, 1041}, {43, 1041}, {50, 1042}, {51, 1043}, {60, 1012}, {70, 1012},
      {100, 1044}, {110, 1045},
      // Codes outside the table.
      {0, 1031}, {12, 1031}, {32, 1031}, {44, 1031}, {52, 1031}, {61, 1031}, {101, 1031},
      {120, 1031}, {200, 1031}, {0xFFFFFFFFul, 1031},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusStringId(c.status), c.id) << "status " << c.status;
}

TEST(StatusCarriesText, OnlyNamesAddressesAndRedirects) {
  for (unsigned long status : {10ul, 11ul, 20ul, 21ul, 110ul})
    EXPECT_TRUE(StatusCarriesText(status)) << status;
  // These carry a DWORD or a structure: never read them as text.
  for (unsigned long status : {30ul, 31ul, 40ul, 41ul, 50ul, 51ul, 60ul, 70ul, 100ul, 0ul})
    EXPECT_FALSE(StatusCarriesText(status)) << status;
}

TEST(FormatStatusText, PrintfRuleWithOneStringArgument) {
  const struct {
    const char* text;
    const char* info;
    const char* expected;
  } cases[] = {
      {"Looking up %s...", "updates.example.com", "Looking up updates.example.com..."},
      {"%s", "127.0.0.1", "127.0.0.1"},
      {"Found %s", "", "Found "},
      // Without "%s" the text is used as it is, even with information present.
      {"Exchanging data...", "127.0.0.1", "Exchanging data..."},
      {"100% done", "x", "100% done"},
      {"50%% of %d", "x", "50%% of %d"},
      // Formatted: "%%" is a percent sign, other directives are left alone,
      // and there is only one argument.
      {"%s at 100%%", "host", "host at 100%"},
      {"%s and %s", "a", "a and "},
      {"%d %s", "a", "%d a"},
      {"ends with %", "a", "ends with %"},
      {"%s%", "a", "a%"},
      // Information that looks like a directive is not formatted again.
      {"Found %s", "%s%d%n", "Found %s%d%n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatStatusText(c.text, c.info), c.expected) << c.text << " / " << c.info;
}

TEST(StatusInfoText, BoundedByLengthAndNul) {
  const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
  EXPECT_EQ(StatusInfoText(withNul, sizeof withNul), "ab");
  const char noNul[] = {'1', '2', '7', '.', '0'};
  EXPECT_EQ(StatusInfoText(noNul, 3), "127");
  EXPECT_EQ(StatusInfoText(noNul, 0), "");
  EXPECT_EQ(StatusInfoText(nullptr, 10), "");
  const char binary[] = {'\x10', '\x01', 'a', '\0'};
  EXPECT_EQ(StatusInfoText(binary, sizeof binary), "") << "structures are not shown as text";
  std::string longText(5000, 'h');
  EXPECT_EQ(StatusInfoText(longText.c_str(), longText.size() + 1), "");
  std::string host = "updates.example.com";
  EXPECT_EQ(StatusInfoText(host.c_str(), host.size() + 1), host);
}

}  // namespace
