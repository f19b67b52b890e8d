// The ServerName setting as scheme, host and port.
#include <gtest/gtest.h>

#include <string>

#include "transfer/server_address.h"

namespace {

using transfer::ParseServerAddress;

TEST(ParseServerAddress, HostAndOptionalPort) {
  const struct {
    std::string text;
    const char* host;
    int port;
    bool secure = false;
  } cases[] = {
      {"updates.quorvex.com", "updates.quorvex.com", 80},
      {"127.0.0.1", "127.0.0.1", 80},
      {"127.0.0.1:8080", "127.0.0.1", 8080},
      {"server:1", "server", 1},
      {"server:65535", "server", 65535},
      {"server:080", "server", 80},
      {std::string(255, 'h'), nullptr, 80},
      {"http://updates.quorvex.com", "updates.quorvex.com", 80},
      {"HTTP://server:8080", "server", 8080},
      {"https://updates.quorvex.com", "updates.quorvex.com", 443, true},
      {"https://localhost:8443", "localhost", 8443, true},
      {"HTTPS://server:80", "server", 80, true},
      {"hTtPs://server", "server", 443, true},
  };
  for (const auto& c : cases) {
    auto address = ParseServerAddress(c.text);
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->host, c.host ? std::string(c.host) : c.text) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
    EXPECT_EQ(address->secure, c.secure) << c.text;
  }
}

TEST(ParseServerAddress, RefusesWhatCannotNameAServer) {
  const std::string refused[] = {
      "",
      ":80",
      "server:",
      "server:99999",
      "server:65536",
      "server:0",
      "server:80x",
      "server:x80",
      "server:-1",
      "server: 80",
      "server:8 0",
      "server:80:81",
      "server:000000080",
      std::string(256, 'h'),
      std::string(300, 'h'),
      std::string(300, 'h') + ":80",
      "two words",
      "server/path",
      "user@server",
      "back\\slash",
      "tab\there",
      std::string("nul\0byte", 8),
      "https://",
      "http://",
      "https://:443",
      "https://server:",
      "https://server/",
      "https://server/path",
      "https://server:443/path",
      "https://user@server",
      "https://user:secret@server",
      "https://server?query",
      "https://https://server",
      "ftp://server",
      "file://server",
      "httpx://server",
      "https:/server",
      "https:server",
      "//server",
  };
  for (const auto& text : refused) EXPECT_FALSE(ParseServerAddress(text)) << text;
}

}  // namespace
