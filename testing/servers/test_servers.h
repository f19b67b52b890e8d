#pragma once
// Test support: finding the loopback servers that the CTest fixtures start
// (testing/servers/serve.py). Each writes its port to
// <build>/servers/<kind>/port; the build folder comes from QV_BUILD, which
// every test registered with qv_add_wine_test has in its environment.
#include <string>

namespace testing_support {

// The port of the running server of this kind ("nginx", "proxy", "fault"),
// or 0 when it is not running.
int ServerPort(const std::string& kind);
// "127.0.0.1:<port>" of that server: a ServerName or a proxy text.
std::string ServerAddress(const std::string& kind);
// "localhost:<port>" of that server: the name for requests through a proxy.
// Wine looks up its kept connections by the server's name and port alone,
// so a proxied request to "127.0.0.1:<port>" would take a connection that a
// direct request of the same process kept, and never reach the proxy.
std::string ServerAddressForProxy(const std::string& kind);
// A loopback port on which every connection is refused (held by the fault server).
int RefusedPort();
// nginx's second port, serving the same tree, where names ending in ".in_"
// (catalogues, directory maps) trickle at a few KB per second; 0 when nginx
// is not running.
int SlowPort();
// The server's state folder (logs) as a Windows path.
std::string ServerStateFolder(const std::string& kind);
// The folder nginx serves, as a Windows path. Tests may add files of their
// own there, under names no other test uses.
std::string ServedFolder();

}  // namespace testing_support
