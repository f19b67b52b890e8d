/*
 * Turns the QV_BUILD folder into Wine paths of the servers' state folders, and reads the port
 * numbers the servers wrote there as text.
 */
#include "testing/servers/test_servers.h"

#include <cstdlib>

#include "testing/scratch.h"

namespace testing_support {
namespace {

std::string ServersFolder() {
  const char* build = std::getenv("QV_BUILD");
  return build ? WinePath(std::string(build) + "/servers") : std::string();
}

// A missing or empty file reads as empty text, which std::atoi turns into 0; the callers document
// 0 as the server not running.
int PortFromFile(const std::string& path) { return std::atoi(ReadFileBytes(path).c_str()); }

}  // namespace

int ServerPort(const std::string& kind) { return PortFromFile(ServerStateFolder(kind) + "\\port"); }

std::string ServerAddress(const std::string& kind) {
  return "127.0.0.1:" + std::to_string(ServerPort(kind));
}

std::string ServerAddressForProxy(const std::string& kind) {
  return "localhost:" + std::to_string(ServerPort(kind));
}

int RefusedPort() { return PortFromFile(ServerStateFolder("fault") + "\\refused.port"); }

int SlowPort() { return PortFromFile(ServerStateFolder("nginx") + "\\slow.port"); }

std::string ServerStateFolder(const std::string& kind) { return ServersFolder() + "\\" + kind; }

std::string ServedFolder() { return ServersFolder() + "\\www"; }

}  // namespace testing_support
