// The server session against real servers on loopback: nginx serving a
// generated tree, tinyproxy in front of it, and our fault server.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <optional>

#include "testing/english_resources.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_holder.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/fetch_file.h"
#include "transfer/internet_error.h"
#include "transfer/server_session.h"
#include "transfer/transfer_timeouts.h"
#include "transfer/tests/message_recorder.h"
#include "win32/resources.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ServedFolder;
using testing_support::ServerAddress;
using testing_support::ServerAddressForProxy;
using testing_support::ServerPort;
using testing_support::ServerStateFolder;
using testing_support::WriteFileBytes;
using transfer::FetchFile;
using transfer::FetchResult;
using transfer::InternetError;
using transfer::OpenDownloadFile;
using transfer::ServerSession;

class SessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    resources_.emplace();
    library_ = resources_->get();
    ASSERT_TRUE(library_) << "the English resource library is missing";
  }
  static void TearDownTestSuite() {
    resources_.reset();
    library_ = nullptr;
  }

  // A session for the given server, with the default account, connected.
  static std::unique_ptr<ServerSession> Connected(const std::string& serverName,
                                                  const std::string& proxyText = "") {
    auto session = proxyText.empty() ? std::make_unique<ServerSession>()
                                     : std::make_unique<ServerSession>(proxyText);
    session->SetServerName(serverName);
    session->SetUserName("nczxxptp");
    session->SetPassword("mirtol");
    EXPECT_TRUE(session->Connect()) << serverName << ": " << session->LastConnectError();
    return session;
  }

  // Fetches into a fresh local file and returns the result and the bytes saved.
  FetchResult Fetch(ServerSession& session, const std::string& relative, std::string* saved,
                    HWND progressWindow = nullptr) {
    std::string local = scratch.Path("download.bin");
    FetchResult result;
    {
      auto file = OpenDownloadFile(local);
      EXPECT_TRUE(file) << local;
      result = FetchFile(session.GetConnection(), relative, file.get(), progressWindow);
    }
    if (saved) *saved = ReadFileBytes(local);
    return result;
  }

  ScratchFolder scratch;
  static HMODULE library_;
  static inline std::optional<testing_support::EnglishResources> resources_;
};
HMODULE SessionTest::library_ = nullptr;

// ---- nginx

TEST_F(SessionTest, FetchesEveryServedFileWholeWithProgressPerChunk) {
  ASSERT_NE(ServerPort("nginx"), 0) << "nginx is not running";
  const char* files[] = {"empty.bin",      "small.txt",         "exact-1023.bin",
                         "exact-1024.bin", "catalogue-5000.bin", "pattern-300k.bin",
                         "pattern-3m.bin", "folder\\sub\\nested.bin",
                         "with space\\file name.bin"};
  auto session = Connected(ServerAddress("nginx"));
  for (const char* relative : files) {
    SCOPED_TRACE(relative);
    std::string expected = ReadFileBytes(ServedFolder() + "\\" + relative);
    ASSERT_TRUE(!expected.empty() || std::string(relative) == "empty.bin");
    MessageRecorder window;
    std::string saved;
    FetchResult result = Fetch(*session, relative, &saved, window.Window());
    window.Pump();
    EXPECT_EQ(result.statusCode, 200u);
    EXPECT_EQ(result.bytes, expected.size());
    ASSERT_TRUE(result.announcedLength);
    EXPECT_EQ(*result.announcedLength, expected.size());
    EXPECT_TRUE(result.Complete());
    EXPECT_EQ(result.writeError, 0u);
    EXPECT_TRUE(saved == expected) << "saved " << saved.size() << " bytes";
    EXPECT_EQ(window.ProgressTotal(), expected.size());
    EXPECT_EQ(window.otherProgress, 0);
    for (auto amount : window.progressAmounts) {
      EXPECT_GT(amount, 0u);
      EXPECT_LE(amount, transfer::kReadBufferSize);
    }
  }
}

TEST_F(SessionTest, LeftoverLongerFileDoesNotKeepItsTail) {
  auto session = Connected(ServerAddress("nginx"));
  std::string local = scratch.Path("small.txt");
  ASSERT_TRUE(WriteFileBytes(local, std::string(20000, 'Z')));
  {
    auto file = OpenDownloadFile(local);
    ASSERT_TRUE(file);
    FetchFile(session->GetConnection(), "small.txt", file.get(), nullptr);
  }
  EXPECT_EQ(ReadFileBytes(local), ReadFileBytes(ServedFolder() + "\\small.txt"));
}

TEST_F(SessionTest, OpenDownloadFileFailsCleanlyOnAMissingFolder) {
  auto file = OpenDownloadFile(scratch.Path("no such folder\\file.bin"));
  EXPECT_FALSE(file);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A download deleted after a failed check is opened again at once; a
// scanner that still looks at it holds the name for a moment.
TEST_F(SessionTest, OpenDownloadFileWaitsForAFileHeldForAMoment) {
  const std::string local = scratch.Path("held.bin");
  ASSERT_TRUE(WriteFileBytes(local, "the failed copy"));
  {
    testing_support::FileHolder holder(local, 300);
    ASSERT_TRUE(holder.Holding());
    auto file = OpenDownloadFile(local);
    EXPECT_TRUE(file) << ::GetLastError();
  }
  EXPECT_EQ(ReadFileBytes(local), "");  // emptied for the next attempt
  {
    testing_support::FileHolder holder(local, 0);
    ASSERT_TRUE(holder.Holding());
    auto file = OpenDownloadFile(local);
    EXPECT_FALSE(file);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
}

TEST_F(SessionTest, StatusTextsReachTheStatusWindowFormatted) {
  // The fault server closes after every answer, so the request opens a
  // connection of its own (a kept one would show no connecting texts).
  auto session = Connected(ServerAddress("fault"));
  MessageRecorder window;
  session->SetStatusWindow(window.Window());
  Fetch(*session, "missing.bin", nullptr);
  session->SetStatusWindow(nullptr);
  ASSERT_FALSE(window.statusTexts.empty());
  for (auto kind : window.statusKinds) EXPECT_EQ(kind, transfer::kSessionStatusText);
  auto has = [&](const std::string& text) {
    for (const auto& t : window.statusTexts)
      if (t == text) return true;
    return false;
  };
  EXPECT_TRUE(has("Connecting to 127.0.0.1...")) << window.statusTexts.front();
  EXPECT_TRUE(has("Connected to 127.0.0.1"));
  EXPECT_TRUE(has("Exchanging data with the update server..."));
  for (const auto& text : window.statusTexts) {
    EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    EXPECT_FALSE(text.empty());
  }
}

TEST_F(SessionTest, WorkerThreadFetchesWhileTheWindowThreadTakesTheMessages) {
  // As in the progress dialog: the fetch runs on a worker, the status texts
  // are sent to and the progress posted to a window of this thread.
  auto session = Connected(ServerAddress("nginx"));
  MessageRecorder window;
  session->SetStatusWindow(window.Window());
  const std::string local = scratch.Path("threaded.bin");
  const std::string expected = ReadFileBytes(ServedFolder() + "\\pattern-3m.bin");
  FetchResult result;
  std::string failure;
  const DWORD mainThread = ::GetCurrentThreadId();
  std::thread worker([&] {
    try {
      auto file = OpenDownloadFile(local);
      result = FetchFile(session->GetConnection(), "pattern-3m.bin", file.get(), window.Window());
    } catch (const std::exception& error) {
      failure = error.what();
    }
    ::PostThreadMessageA(mainThread, WM_APP, 0, 0);
  });
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_APP)
    ::DispatchMessageA(&message);
  worker.join();
  window.Pump();
  session->SetStatusWindow(nullptr);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(result.statusCode, 200u);
  EXPECT_TRUE(ReadFileBytes(local) == expected);
  EXPECT_EQ(window.ProgressTotal(), expected.size());
  EXPECT_FALSE(window.statusTexts.empty());
}

TEST_F(SessionTest, WithoutStatusWindowTextsAreDropped) {
  auto session = Connected(ServerAddress("nginx"));
  MessageRecorder window;
  session->SetStatusWindow(window.Window());
  session->SetStatusWindow(nullptr);
  std::string saved;
  Fetch(*session, "small.txt", &saved);
  EXPECT_TRUE(window.statusTexts.empty());
  EXPECT_EQ(saved, ReadFileBytes(ServedFolder() + "\\small.txt"));
}

TEST_F(SessionTest, StatusCallbackPicksTheStringAndFormatsOnlyWhereItSays) {
  transfer::StatusSession session(ServerSession::kDirectAgent, INTERNET_OPEN_TYPE_PRECONFIG,
                                  nullptr, nullptr, 0);
  MessageRecorder window;
  const char host[] = "updates.example.com";
  // Without a window nothing is sent.
  session.OnStatusCallback(session.Context(), 10, host, sizeof host);
  session.SetStatusWindow(window.Window());
  session.OnStatusCallback(session.Context(), 10, host, sizeof host);
  // An address as information, but a text without "%s": shown unformatted.
  session.OnStatusCallback(session.Context(), 30, host, sizeof host);
  // Codes outside the table, one with information that is not text.
  const DWORD number = 12345;
  session.OnStatusCallback(session.Context(), 999, &number, sizeof number);
  session.OnStatusCallback(session.Context(), 12, nullptr, 0);
  session.OnStatusCallback(session.Context(), 21, nullptr, 0);
  const std::vector<std::string> expected = {
      win32::Format(win32::LoadResString(1037).c_str(), host),
      win32::LoadResString(1041),
      win32::LoadResString(1031),  // 999
      // 12 gives 1031 again: the same text is not sent twice in a row.
      win32::Format(win32::LoadResString(1040).c_str(), ""),
  };
  EXPECT_EQ(window.statusTexts, expected);
  EXPECT_EQ(expected[0], "Looking up updates.example.com...");
}

// Every handle waits at most the transfer time-out: the session, the
// connection and each request; a test can make it shorter. Wine 8 answers a
// query only for the connect time-out (the send and receive ones it takes but
// does not read back), so that is what is read here; StallTest shows the
// receive time-out at work.
TEST_F(SessionTest, EveryHandleCarriesTheTransferTimeOuts) {
  auto connectTimeout = [](HINTERNET handle) {
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_TRUE(::InternetQueryOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &value, &size));
    return value;
  };
  struct Case {
    DWORD overrideMs;  // 0: none
    DWORD expected;
  };
  for (const Case& c : {Case{0, transfer::kTransferTimeoutMs}, Case{1500, 1500}}) {
    SCOPED_TRACE(c.expected);
    std::optional<transfer::TransferTimeoutOverride> shorter;
    if (c.overrideMs) shorter.emplace(c.overrideMs);
    auto session = Connected(ServerAddress("nginx"));
    transfer::HttpRequest request(session->GetConnection(), "small.txt");
    EXPECT_EQ(connectTimeout(session->Session()->Handle()), c.expected);
    EXPECT_EQ(connectTimeout(session->GetConnection()), c.expected);
    EXPECT_EQ(connectTimeout(request.Handle()), c.expected);
  }
}

TEST_F(SessionTest, FailuresOfTheNamedCallsRaiseTheInternetErrorWithItsCode) {
  try {
    transfer::StatusSession session("agent", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0);
    FAIL() << "InternetOpenA took a proxy session without a proxy";
  } catch (const InternetError& error) {
    EXPECT_EQ(error.Operation(), "InternetOpenA");
    EXPECT_NE(error.Code(), 0u);
  }
  try {
    transfer::HttpRequest request(nullptr, "small.txt");
    FAIL() << "HttpOpenRequestA took no connection";
  } catch (const InternetError& error) {
    EXPECT_EQ(error.Operation(), "HttpOpenRequestA");
    EXPECT_NE(error.Code(), 0u);
  }
  EXPECT_EQ(InternetError("x", 0).Code(), static_cast<DWORD>(ERROR_INTERNET_INTERNAL_ERROR))
      << "an error must never carry the code of success";
  EXPECT_STREQ(InternetError("HttpSendRequestA", 12029).what(), "HttpSendRequestA failed #12029");
}

TEST_F(SessionTest, DisconnectClosesOnceAndLeavesNothingToUse) {
  auto session = Connected(ServerAddress("nginx"));
  MessageRecorder window;
  session->SetStatusWindow(window.Window());
  ASSERT_TRUE(session->GetConnection());
  session->Disconnect(false);
  EXPECT_FALSE(session->IsOpen());
  EXPECT_EQ(session->GetConnection(), nullptr);
  EXPECT_EQ(session->Session(), nullptr);
  EXPECT_TRUE(window.statusTexts.empty()) << "closing texts went to a window that let go";
  session->Disconnect(false);
  session->Disconnect(true);
  EXPECT_FALSE(session->IsOpen());
  EXPECT_FALSE(session->Connect());
  EXPECT_EQ(session->LastConnectError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SessionTest, RequestClosedAfterItsSessionIsGoneIsHarmless) {
  // The retry path replaces the session while the worker still holds the
  // request it opened on the old connection, and releases that request later.
  auto session = Connected(ServerAddress("nginx"));
  MessageRecorder window;
  session->SetStatusWindow(window.Window());
  auto request = std::make_unique<transfer::HttpRequest>(session->GetConnection(), "small.txt");
  request->Send();
  session->Disconnect(false);
  session.reset();
  request.reset();
  auto fresh = Connected(ServerAddress("nginx"));
  std::string saved;
  Fetch(*fresh, "small.txt", &saved);
  EXPECT_EQ(saved, ReadFileBytes(ServedFolder() + "\\small.txt"));
}

TEST_F(SessionTest, ServerNamesThatCannotNameAServerAreRefusedByConnect) {
  const std::string refused[] = {"", "127.0.0.1:99999", "127.0.0.1:80x", "127.0.0.1:",
                                 std::string(300, 'h'), "two words"};
  for (const auto& name : refused) {
    ServerSession session;
    session.SetServerName(name);
    EXPECT_FALSE(session.Connect()) << name;
    EXPECT_EQ(session.LastConnectError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL)) << name;
    EXPECT_EQ(session.GetConnection(), nullptr);
  }
}

TEST_F(SessionTest, ProxyTextIsHostColonPort) {
  EXPECT_EQ(ServerSession::ProxyText("proxy.example.com", 8080), "proxy.example.com:8080");
  EXPECT_EQ(ServerSession::ProxyText("10.0.0.1", 65535), "10.0.0.1:65535");
  EXPECT_EQ(ServerSession::ProxyText("p", 0), "p:0");
}

// ---- tinyproxy

TEST_F(SessionTest, ProxiedSessionFetchesThroughTheProxy) {
  ASSERT_NE(ServerPort("proxy"), 0) << "tinyproxy is not running";
  const std::string name = "proxied-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(::GetTickCount()) + ".bin";
  const std::string direct = "direct-" + name;
  const std::string body(7000, 'p');
  ASSERT_TRUE(WriteFileBytes(ServedFolder() + "\\" + name, body));
  ASSERT_TRUE(WriteFileBytes(ServedFolder() + "\\" + direct, body));

  auto proxied = Connected(ServerAddressForProxy("nginx"), ServerSession::ProxyText(
                                                               "127.0.0.1", ServerPort("proxy")));
  std::string saved;
  FetchResult result = Fetch(*proxied, name, &saved);
  EXPECT_EQ(result.statusCode, 200u);
  EXPECT_EQ(saved, body);
  auto plain = Connected(ServerAddress("nginx"));
  Fetch(*plain, direct, &saved);
  EXPECT_EQ(saved, body);

  const std::string log = ReadFileBytes(ServerStateFolder("proxy") + "\\tinyproxy.log");
  const std::string target = "GET http://" + ServerAddressForProxy("nginx") + "/";
  EXPECT_NE(log.find(target + name + " HTTP/1.0"), std::string::npos)
      << "the proxy did not see the request for " << name;
  EXPECT_EQ(log.find("/" + direct), std::string::npos)
      << "the direct session went through the proxy";
  // Each kind of session names itself with its own agent string.
  const std::string access = ReadFileBytes(ServerStateFolder("nginx") + "\\access.log");
  auto agentOf = [&](const std::string& file) {
    auto at = access.find("GET /" + file + " ");
    if (at == std::string::npos) return std::string("(no request)");
    auto lineEnd = access.find('\n', at);
    auto close = access.rfind('"', lineEnd);
    auto open = access.rfind('"', close - 1);
    return access.substr(open + 1, close - open - 1);
  };
  EXPECT_EQ(agentOf(name), ServerSession::kProxyAgent);
  EXPECT_EQ(agentOf(direct), ServerSession::kDirectAgent);
  ::DeleteFileA((ServedFolder() + "\\" + name).c_str());
  ::DeleteFileA((ServedFolder() + "\\" + direct).c_str());
}

TEST_F(SessionTest, ProxyTextIsBothTheProxyAndTheBypassList) {
  const std::string proxyText = ServerSession::ProxyText("127.0.0.1", 3128);
  ServerSession session(proxyText);
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  ASSERT_TRUE(::InternetQueryOptionA(session.Session()->Handle(), INTERNET_OPTION_PROXY, buffer,
                                     &size));
  const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer);
  EXPECT_EQ(info->dwAccessType, static_cast<DWORD>(INTERNET_OPEN_TYPE_PROXY));
  EXPECT_STREQ(reinterpret_cast<const char*>(info->lpszProxy), proxyText.c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(info->lpszProxyBypass), proxyText.c_str());
}

TEST_F(SessionTest, ProxyWithoutServerBehindItAnswersWithItsOwnPage) {
  auto proxied = Connected("127.0.0.1:" + std::to_string(testing_support::RefusedPort()),
                           ServerSession::ProxyText("127.0.0.1", ServerPort("proxy")));
  std::string saved;
  FetchResult result = Fetch(*proxied, "small.txt", &saved);
  EXPECT_GE(result.statusCode, 500u) << "a proxy error must not read as success";
  EXPECT_NE(result.statusCode, 200u);
}

TEST_F(SessionTest, UnreachableProxyFailsTheSendWithItsCode) {
  auto proxied = Connected(ServerAddressForProxy("nginx"),
                           ServerSession::ProxyText("127.0.0.1", testing_support::RefusedPort()));
  try {
    Fetch(*proxied, "small.txt", nullptr);
    FAIL() << "no error from a refused proxy";
  } catch (const InternetError& error) {
    EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  }
}

}  // namespace
