// The update run against an "https://" server: nginx over TLS with the test
// authority trusted in the prefix's Root store, certificates that must be
// refused, and the way through tinyproxy with CONNECT.
#include <gtest/gtest.h>

#include <string>

#include "client/tests/update_run_fixture.h"
#include "testing/servers/test_servers.h"

namespace update_run_testing {
namespace {

using testing_support::ReadFileBytes;
using testing_support::SecureServerName;

class HttpsUpdateRun : public UpdateRunFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so nginx and the installation are in place before the TLS checks.
    UpdateRunFixture::SetUp();
    ASSERT_NE(testing_support::TlsPort("tls"), 0) << "nginx's TLS ports are not open";
    // An empty string from TrustTestAuthority means the authority was trusted; any other text is
    // its error and is shown.
    ASSERT_EQ(testing_support::TrustTestAuthority(), "");
  }
};

TEST_F(HttpsUpdateRun, AnUpdateOverTlsInstalls) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  // Only a.dll and c.dll are newer, so exactly their compressed copies should be fetched.
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "c.dll"});
  InstallAndPublish(installed, next);
  // Set after InstallAndPublish, so this overrides the plain-HTTP ServerName that SetUp wrote.
  SettingsGuard::Text("ServerName", SecureServerName("tls"));
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  EXPECT_EQ(driver.Count(kFailureTitle), 0) << driver.Transcript();
  // nginx logs the requests of its TLS ports with the others.
  EXPECT_EQ(Requests(requests, "/versions.in_"), 2);
  EXPECT_EQ(Requests(requests, "/directories.in_"), 1);
  // Components are fetched under their compressed names, ending in "_", as the package keys them.
  EXPECT_EQ(ComponentRequests(requests),
            (std::vector<std::string>{"/Install_/a.dl_", "/Install_/c.dl_"}));
  ExpectInstallationIs(next);
}

// Each refused before anything is fetched: the failure choice (stopped
// here), nothing installed, and the reason in words in the event log.
TEST_F(HttpsUpdateRun, ACertificateThatDoesNotHoldEndsInTheUserChoiceWithNothingInstalled) {
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll"});
  InstallAndPublish(installed, next);
  const struct {
    const char* certificate;
    const char* reason;  // with the code Wine gives (see secure_session_test)
  } cases[] = {
      {"tls-other-name", "the server's certificate is for another name #12038"},
      {"tls-expired", "the server's certificate has expired or is not yet valid #12037"},
      {"tls-unknown-authority", "the server's certificate failed its revocation check #12057"},
  };
  // Every case uses the same installation and publication, since each is refused before anything
  // is fetched or changed.
  for (const auto& c : cases) {
    SettingsGuard::Text("ServerName", SecureServerName(c.certificate));
    // Only the lines this case adds to the event log are searched.
    const size_t logBefore = ReadFileBytes(EventLogPath()).size();
    ClientDriver driver;
    driver.On(kFailureTitle, ClientDriver::Click(IDCANCEL));  // stop
    auto requests = RunClient(driver, kStart);
    ASSERT_EQ(exitCode_, 0u) << c.certificate << driver.Transcript();
    EXPECT_EQ(driver.Count(kFailureTitle), 1) << c.certificate << driver.Transcript();
    // An empty list means nginx logged no request at all: the connection ended before any GET.
    EXPECT_EQ(requests, std::vector<std::string>{}) << c.certificate;
    ExpectInstallationUnchanged(installed, catalogueBefore_);
    const std::string log = ReadFileBytes(EventLogPath()).substr(logBefore);
    // The reason must follow the catalogue's name, so a refusal of another file does not pass.
    EXPECT_NE(log.find("versions.in_ : " + std::string(c.reason)), std::string::npos)
        << c.certificate << "\n" << log;
  }
}

TEST_F(HttpsUpdateRun, ThroughTheProxyWithConnect) {
  ASSERT_NE(testing_support::ServerPort("proxy"), 0) << "tinyproxy is not running";
  Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
  InstallAndPublish(installed, next);
  SettingsGuard::Text("ServerName", SecureServerName("tls"));
  // The proxy is tinyproxy on loopback, at the port its server state reports.
  SettingsGuard::Text("Proxy", "127.0.0.1");
  SettingsGuard::Text("Port", std::to_string(testing_support::ServerPort("proxy")));
  const std::string proxyLog = testing_support::ServerStateFolder("proxy") + "\\tinyproxy.log";
  // As with nginx's access log, only what tinyproxy logs during this run is examined.
  const size_t before = ReadFileBytes(proxyLog).size();
  ClientDriver driver;
  auto requests = RunClient(driver, kStart);
  ASSERT_EQ(exitCode_, 0u) << driver.Transcript();
  ExpectNoErrorShown(driver);
  ExpectInstallationIs(next);
  EXPECT_EQ(ComponentRequests(requests), std::vector<std::string>{"/Install_/b.dl_"});
  const std::string proxied = ReadFileBytes(proxyLog).substr(before);
  // The client must ask the proxy to tunnel to the TLS port, not to the plain server.
  const std::string tunnel = "CONNECT localhost:" + std::to_string(testing_support::TlsPort("tls"));
  EXPECT_NE(proxied.find(tunnel), std::string::npos) << proxied;
  // A "GET http" in the proxy's log would be an absolute-URL request, i.e. one sent through the
  // proxy unencrypted.
  EXPECT_EQ(proxied.find("GET http"), std::string::npos) << "a request went to the proxy in plain";
}

}  // namespace
}  // namespace update_run_testing
