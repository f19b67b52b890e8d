// The session's settings from the client's registry key, and the session
// made again after a failed transfer, against nginx and tinyproxy.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "dialogs/tests/settings_guard.h"
#include "env/settings_values.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/fetch_file.h"
#include "transfer/server_session.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ServedFolder;
using testing_support::ServerAddress;
using testing_support::ServerPort;
using transfer::ServerSession;

class SessionSettingsTest : public ::testing::Test {
 protected:
  SettingsGuard settings{{"ServerName", "Username", "Password"}};
  testing_support::ScratchFolder scratch;

  std::string FetchSmall(ServerSession& session) {
    std::string local = scratch.Path("small.txt");
    {
      auto file = transfer::OpenDownloadFile(local);
      transfer::FetchFile(session.GetConnection(), "small.txt", file.get(), nullptr);
    }
    return ReadFileBytes(local);
  }
};

TEST_F(SessionSettingsTest, MissingOrEmptyValuesGiveTheDefaults) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty values" : "missing values");
    for (const char* name : {"ServerName", "Username", "Password"}) {
      if (empty)
        SettingsGuard::Text(name, "");
      else
        SettingsGuard::Remove(name);
    }
    ServerSession session;
    EXPECT_EQ(session.LoadServerName(), env::kDefaultServerName);
    EXPECT_EQ(session.LoadUserName(), "nczxxptp");
    EXPECT_EQ(session.LoadPassword(), "mirtol");
    EXPECT_EQ(session.ServerName(), "updates.quorvex.com");
  }
}

TEST_F(SessionSettingsTest, StoredValuesAreUsed) {
  SettingsGuard::Text("ServerName", "updates.example.net:8080");
  SettingsGuard::Text("Username", "someone");
  SettingsGuard::Text("Password", "pass word");
  ServerSession session;
  EXPECT_EQ(session.LoadServerName(), "updates.example.net:8080");
  EXPECT_EQ(session.LoadUserName(), "someone");
  EXPECT_EQ(session.LoadPassword(), "pass word");
}

TEST_F(SessionSettingsTest, ReadSettingStringIsTheStoreRead) {
  SettingsGuard::Text("ServerName", "a.example");
  EXPECT_EQ(ServerSession::ReadSettingString(env::kSettingsKey, "ServerName", HKEY_LOCAL_MACHINE),
            "a.example");
  EXPECT_EQ(ServerSession::ReadSettingString("software\\quorvex\\no such key", "ServerName",
                                             HKEY_LOCAL_MACHINE),
            "");
  EXPECT_EQ(ServerSession::ReadSettingString(env::kSettingsKey, "NoSuchValue", HKEY_LOCAL_MACHINE),
            "");
}

TEST_F(SessionSettingsTest, TheRunsCallingOrderFetchesFromTheStoredServer) {
  ASSERT_NE(ServerPort("nginx"), 0);
  SettingsGuard::Text("ServerName", ServerAddress("nginx"));
  ServerSession session;
  session.SetUseProxy(false);
  session.LoadServerName();
  session.LoadPassword();
  session.LoadUserName();
  session.SetProxyPort(80);
  ASSERT_TRUE(session.Connect());
  EXPECT_EQ(FetchSmall(session), ReadFileBytes(ServedFolder() + "\\small.txt"));
  session.Disconnect(false);
}

TEST_F(SessionSettingsTest, ReplacedSessionKeepsTheProxyChoiceAndConnects) {
  ASSERT_NE(ServerPort("proxy"), 0);
  const auto proxyPort = static_cast<uint16_t>(ServerPort("proxy"));
  for (bool useProxy : {true, false}) {
    SCOPED_TRACE(useProxy ? "through the proxy" : "direct");
    const std::string server =
        useProxy ? testing_support::ServerAddressForProxy("nginx") : ServerAddress("nginx");
    SettingsGuard::Text("ServerName", server);
    auto old = useProxy ? std::make_unique<ServerSession>(
                              ServerSession::ProxyText("127.0.0.1", proxyPort))
                        : std::make_unique<ServerSession>();
    old->SetProxyName("127.0.0.1");
    old->SetUseProxy(useProxy);
    old->LoadServerName();
    old->LoadPassword();
    old->LoadUserName();
    old->SetProxyPort(proxyPort);
    ASSERT_TRUE(old->Connect());
    old->SetServerName("changed.invalid");  // the new one must read the settings again

    auto fresh = transfer::ReplaceSession(std::move(old));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->IsOpen());
    ASSERT_TRUE(fresh->GetConnection()) << fresh->LastConnectError();
    EXPECT_EQ(fresh->UsesProxy(), useProxy);
    EXPECT_EQ(fresh->GetProxyName(), "127.0.0.1");
    EXPECT_EQ(fresh->GetProxyPort(), proxyPort);
    EXPECT_EQ(fresh->ServerName(), server);
    EXPECT_EQ(fresh->UserName(), "nczxxptp");
    EXPECT_EQ(fresh->StatusWindow(), nullptr);

    const std::string before = ReadFileBytes(testing_support::ServerStateFolder("proxy") +
                                             "\\tinyproxy.log");
    EXPECT_EQ(FetchSmall(*fresh), ReadFileBytes(ServedFolder() + "\\small.txt"));
    const std::string after = ReadFileBytes(testing_support::ServerStateFolder("proxy") +
                                            "\\tinyproxy.log");
    const bool proxied = after.find("GET http://" + server + "/small.txt",
                                    before.size()) != std::string::npos;
    EXPECT_EQ(proxied, useProxy);
  }
}

TEST_F(SessionSettingsTest, ReplacedSessionThatCannotConnectSaysSo) {
  SettingsGuard::Text("ServerName", "127.0.0.1:80x");
  auto fresh = transfer::ReplaceSession(std::make_unique<ServerSession>());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetConnection(), nullptr);
  EXPECT_EQ(fresh->LastConnectError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
}

}  // namespace
