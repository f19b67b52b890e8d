#include "dialogs/proxy_host.h"

#include <gtest/gtest.h>

namespace {

struct HostCase {
  const char* text;
  bool host;    // ValidateProxyHost
  bool usable;  // IsUsableProxyText (adds the ':', '/', '=' refusal)
};

TEST(ProxyHost, Table) {
  const HostCase cases[] = {
      {"gateway", true, true},
      {"10.1.2.3", true, true},
      {"proxy-1.example.com", true, true},
      {"a1.2", true, true},        // a letter first: a host name
      {"1.2.3", false, false},     // three groups
      {"256.1.1.1", false, false}, // a group above 255
      {"1.2.3.4.5", false, false}, // four dots
      {"0.0.0.0", false, false},   // all zero
      {"1.2.3.", false, false},    // ends with a dot
      {".1.2.3", false, false},    // starts with a dot
      {"1.2.3-", false, false},    // ends with a hyphen
      {"1.2.3.4-", false, false},
      {"10abc", false, false},     // digits before the first letter
      {"1234.1.1.1", false, false},// a group of four digits
      {"1..2.3", false, false},    // an empty group
      {"1-2.3.4.5", false, false},
      {"1.2.3.4 ", false, false},  // a blank
      {"", false, false},
      {"0.0.0.1", true, true},
      {"255.255.255.255", true, true},
      {"gateway:8080", true, false},  // the port belongs in its own field
      {"http://gateway", true, false},
      {"a=b", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dialogs::ValidateProxyHost(c.text), c.host);
    EXPECT_EQ(dialogs::IsUsableProxyText(c.text), c.usable);
  }
}

TEST(ProxyHost, PortTexts) {
  const std::pair<const char*, bool> cases[] = {
      {"80", true},  {"8080", true}, {"65535", true}, {"1", true},
      {"", false},   {"0", false},   {"65536", false}, {"99999", false},
      {"80a", false}, {"-1", false}, {"123456", false},
  };
  for (const auto& [text, usable] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dialogs::IsUsablePortText(text), usable);
  }
}

}  // namespace
