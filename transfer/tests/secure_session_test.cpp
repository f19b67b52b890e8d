// "https://" servers: nginx over TLS with certificates of the test
// authority (trusted in the prefix's Root store by the set-up) and with
// certificates that must be refused, directly and through tinyproxy.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/certificate_problem.h"
#include "transfer/fetch_file.h"
#include "transfer/internet_error.h"
#include "transfer/secure_connections.h"
#include "transfer/server_session.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::SecureServerName;
using testing_support::ServedFolder;
using testing_support::ServerPort;
using testing_support::ServerStateFolder;
using testing_support::TlsPort;
using transfer::HttpRequest;
using transfer::InternetError;
using transfer::ServerSession;

class SecureSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(TlsPort("tls"), 0) << "nginx's TLS ports are not open";
    ASSERT_EQ(testing_support::TrustTestAuthority(), "");
  }

  static std::unique_ptr<ServerSession> Connected(const std::string& serverName,
                                                  const std::string& proxyText = "") {
    auto session = proxyText.empty() ? std::make_unique<ServerSession>()
                                     : std::make_unique<ServerSession>(proxyText);
    session->SetServerName(serverName);
    EXPECT_TRUE(session->Connect()) << serverName << ": " << session->LastConnectError();
    return session;
  }

  // The body of one GET, and the request's security flags after the send.
  struct Reply {
    DWORD status = 0;
    std::string body;
    DWORD securityFlags = 0;
  };
  static Reply Get(ServerSession& session, const std::string& relative) {
    Reply reply;
    HttpRequest request(session.GetConnection(), relative);
    request.Send();
    DWORD size = sizeof reply.securityFlags;
    ::InternetQueryOptionA(request.Handle(), INTERNET_OPTION_SECURITY_FLAGS,
                           &reply.securityFlags, &size);
    reply.status = request.ReadBody([&reply](const char* data, DWORD got) {
      reply.body.append(data, got);
      return true;
    }).statusCode;
    return reply;
  }
};

TEST_F(SecureSessionTest, AnHttpsServerIsFetchedOverTls) {
  auto session = Connected(SecureServerName("tls"));
  for (const char* file : {"small.txt", "pattern-300k.bin", "folder\\sub\\nested.bin"}) {
    Reply reply = Get(*session, file);
    // Sent in plain HTTP, nginx's TLS port answers 400.
    EXPECT_EQ(reply.status, 200u) << file;
    EXPECT_TRUE(reply.securityFlags & SECURITY_FLAG_SECURE) << file;
    std::string served = ReadFileBytes(ServedFolder() + "\\" + file);
    EXPECT_EQ(reply.body.size(), served.size()) << file;
    EXPECT_TRUE(reply.body == served) << file;
  }
}

TEST_F(SecureSessionTest, OnlyConnectionsToHttpsNamesAreMarkedAndOnlyWhileOpen) {
  auto secure = Connected(SecureServerName("tls"));
  auto plain = Connected("http://" + testing_support::ServerAddress("nginx"));
  EXPECT_EQ(transfer::SecureRequestFlags(secure->GetConnection()),
            static_cast<DWORD>(INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT));
  EXPECT_EQ(transfer::SecureRequestFlags(plain->GetConnection()), 0u);
  Reply reply = Get(*plain, "small.txt");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_FALSE(reply.securityFlags & SECURITY_FLAG_SECURE);
  HINTERNET closed = secure->GetConnection();
  secure->Disconnect(false);
  EXPECT_EQ(transfer::SecureRequestFlags(closed), 0u) << "a closed connection stays marked";
  // A session connected again to a plain name leaves no mark behind.
  auto again = Connected(SecureServerName("tls"));
  HINTERNET first = again->GetConnection();
  again->SetServerName(testing_support::ServerAddress("nginx"));
  ASSERT_TRUE(again->Connect());
  EXPECT_EQ(transfer::SecureRequestFlags(again->GetConnection()), 0u);
  EXPECT_EQ(transfer::SecureRequestFlags(first), 0u);
}

// What WinINet gives under Wine for each certificate (measured). Windows
// reports the unknown authority as 12045 (ERROR_INTERNET_INVALID_CA); Wine
// first fails the revocation check of the chain it cannot build.
TEST_F(SecureSessionTest, ACertificateThatDoesNotHoldFailsTheSendWithItsReason) {
  const struct {
    const char* certificate;
    DWORD code;
  } cases[] = {
      {"tls-other-name", ERROR_INTERNET_SEC_CERT_CN_INVALID},
      {"tls-expired", ERROR_INTERNET_SEC_CERT_DATE_INVALID},
      {"tls-unknown-authority", ERROR_INTERNET_SEC_CERT_REV_FAILED},
  };
  for (const auto& c : cases) {
    ASSERT_NE(TlsPort(c.certificate), 0) << c.certificate;
    auto session = Connected(SecureServerName(c.certificate));
    HttpRequest request(session->GetConnection(), "small.txt");
    try {
      request.Send();
      ADD_FAILURE() << c.certificate << ": the send went through";
    } catch (const InternetError& error) {
      EXPECT_EQ(error.Operation(), "HttpSendRequestA") << c.certificate;
      EXPECT_EQ(error.Code(), c.code) << c.certificate;
      EXPECT_NE(transfer::CertificateProblem(error.Code()), "") << c.certificate;
    }
  }
}

// A secure server that sends the client to plain HTTP is not followed there:
// the answer is the redirect, which no step takes for its file.
TEST_F(SecureSessionTest, ARedirectToPlainHttpIsNotFollowed) {
  const std::string accessLog = ServerStateFolder("nginx") + "\\access.log";
  const size_t before = ReadFileBytes(accessLog).size();
  auto session = Connected(SecureServerName("tls"));
  Reply reply = Get(*session, "to-plain\\small.txt");
  EXPECT_EQ(reply.status, 301u);
  EXPECT_TRUE(reply.securityFlags & SECURITY_FLAG_SECURE);
  const std::string log = ReadFileBytes(accessLog).substr(before);
  EXPECT_NE(log.find("GET /to-plain/small.txt "), std::string::npos) << log;
  EXPECT_EQ(log.find("GET /plain-after-redirect.txt"), std::string::npos)
      << "the redirect was followed in plain HTTP\n" << log;
}

TEST_F(SecureSessionTest, ThroughTheProxyTheTunnelIsMadeWithConnect) {
  ASSERT_NE(ServerPort("proxy"), 0) << "tinyproxy is not running";
  const std::string proxyLog = ServerStateFolder("proxy") + "\\tinyproxy.log";
  const size_t before = ReadFileBytes(proxyLog).size();
  auto session = Connected(SecureServerName("tls-for-proxy"),
                           ServerSession::ProxyText("127.0.0.1", ServerPort("proxy")));
  Reply reply = Get(*session, "small.txt");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, ReadFileBytes(ServedFolder() + "\\small.txt"));
  EXPECT_TRUE(reply.securityFlags & SECURITY_FLAG_SECURE);
  const std::string log = ReadFileBytes(proxyLog).substr(before);
  EXPECT_NE(log.find("CONNECT localhost:" + std::to_string(TlsPort("tls-for-proxy"))),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("GET http"), std::string::npos) << "a request went to the proxy in plain";
}

TEST_F(SecureSessionTest, ACertificateProblemBehindTheProxyIsStillRefused) {
  ASSERT_NE(ServerPort("proxy"), 0) << "tinyproxy is not running";
  auto session = Connected(SecureServerName("tls-other-name"),
                           ServerSession::ProxyText("127.0.0.1", ServerPort("proxy")));
  HttpRequest request(session->GetConnection(), "small.txt");
  try {
    request.Send();
    ADD_FAILURE() << "the send went through";
  } catch (const InternetError& error) {
    EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_INTERNET_SEC_CERT_CN_INVALID));
  }
}

}  // namespace
