// What servers do rarely, from our fault server: error pages, bodies that end
// early or never, a file that changes, slow bytes, refused connections, an
// account asked for, replies that are not HTTP, and a server that stops
// answering.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/fetch_file.h"
#include "transfer/internet_error.h"
#include "transfer/server_session.h"
#include "transfer/transfer_timeouts.h"
#include "transfer/tests/message_recorder.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ServerAddress;
using testing_support::ServerPort;
using testing_support::ServerStateFolder;
using transfer::FetchFile;
using transfer::FetchResult;
using transfer::HttpRequest;
using transfer::InternetError;
using transfer::OpenDownloadFile;
using transfer::ServerSession;

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ServerPort("fault"), 0) << "the fault server is not running";
    session.SetServerName(ServerAddress("fault"));
    session.SetUserName("tester");
    session.SetPassword("s3cret");
    ASSERT_TRUE(session.Connect());
  }

  FetchResult Fetch(const std::string& relative, std::string* saved = nullptr,
                    HWND progressWindow = nullptr) {
    std::string local = scratch.Path("download.bin");
    FetchResult result;
    {
      auto file = OpenDownloadFile(local);
      EXPECT_TRUE(file);
      result = FetchFile(session.GetConnection(), relative, file.get(), progressWindow);
    }
    if (saved) *saved = ReadFileBytes(local);
    return result;
  }

  static std::string RequestsLog() {
    return ReadFileBytes(ServerStateFolder("fault") + "\\requests.log");
  }

  ScratchFolder scratch;
  ServerSession session;
};

TEST_F(FaultTest, ErrorPagesAreSavedAndTheirStatusIsKnown) {
  const struct {
    const char* path;
    DWORD status;
  } cases[] = {{"missing.bin", 404}, {"server-error.bin", 500}, {"no\\such\\file.bin", 404}};
  for (const auto& c : cases) {
    std::string saved;
    FetchResult result = Fetch(c.path, &saved);
    EXPECT_EQ(result.statusCode, c.status) << c.path;
    EXPECT_EQ(saved.size(), 6000u) << c.path;
    EXPECT_EQ(result.bytes, 6000u);
    EXPECT_TRUE(result.Complete());
    EXPECT_NE(saved.find("<html>"), std::string::npos);
  }
}

TEST_F(FaultTest, BodyCutShortIsNotAnErrorButIsIncomplete) {
  std::string saved;
  FetchResult result = Fetch("close-mid-body.bin", &saved);
  EXPECT_EQ(result.statusCode, 200u);
  EXPECT_EQ(saved, std::string(40000, 'c'));
  ASSERT_TRUE(result.announcedLength);
  EXPECT_EQ(*result.announcedLength, 100000u);
  EXPECT_FALSE(result.Complete());
}

TEST_F(FaultTest, BodyLongerThanAnnouncedIsNotComplete) {
  std::string saved;
  FetchResult result = Fetch("short-length.bin", &saved);
  EXPECT_EQ(result.statusCode, 200u);
  // WinINet may hand over the surplus of a reply that closes its connection;
  // then the length check tells.
  EXPECT_TRUE(saved == std::string(10, 's') || saved == std::string(30, 's')) << saved;
  EXPECT_EQ(result.Complete(), saved.size() == 10);
}

TEST_F(FaultTest, FileChangedBetweenTwoRequestsGivesTwoDifferentCopies) {
  std::string first, second;
  Fetch("changing.bin", &first);
  Fetch("changing.bin", &second);
  EXPECT_EQ(first.size(), 6000u);
  EXPECT_EQ(second.size(), 6000u);
  EXPECT_NE(first, second);
}

TEST_F(FaultTest, SlowBodyArrivesWholeInSeveralChunks) {
  MessageRecorder window;
  std::string saved;
  FetchResult result = Fetch("drip.bin", &saved, window.Window());
  window.Pump();
  EXPECT_EQ(saved.size(), 10000u);
  EXPECT_EQ(saved.substr(0, 500), std::string(500, 'A'));
  EXPECT_EQ(saved.substr(9500), std::string(500, 'T'));
  EXPECT_TRUE(result.Complete());
  EXPECT_EQ(window.ProgressTotal(), 10000u);
  // Two seconds of slow bytes: the progress moves while they come in, not
  // only when the buffer is full.
  EXPECT_GE(window.progressAmounts.size(), 5u);
}

TEST_F(FaultTest, AccountIsSentOnlyAfterTheChallenge) {
  const std::string path = "auth/" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(::GetTickCount()) + ".bin";
  std::string saved;
  FetchResult result = Fetch(path, &saved);
  EXPECT_EQ(result.statusCode, 200u);
  EXPECT_EQ(saved, "account=tester:s3cret");
  // "tester:s3cret" in Base64.
  const std::string log = RequestsLog();
  const std::string line = "GET /" + path + " HTTP/1.0 auth=";
  auto first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.compare(first + line.size(), 2, "-\n"), 0) << "the first request carried an account";
  auto second = log.find(line, first + 1);
  ASSERT_NE(second, std::string::npos) << "the account was never sent";
  EXPECT_EQ(log.compare(second + line.size(), 26, "Basic dGVzdGVyOnMzY3JldA=="), 0);
}

TEST_F(FaultTest, RequestsAreHttp10GetsOfTheSlashPath) {
  const std::string name = "folder\\tag-" + std::to_string(::GetTickCount()) + ".ex_";
  Fetch(name);
  std::string path = name;
  path[path.find('\\')] = '/';
  EXPECT_NE(RequestsLog().find("GET /" + path + " HTTP/1.0 auth=-"), std::string::npos);
}

TEST_F(FaultTest, RefusedConnectionFailsTheSendWithItsCode) {
  ServerSession refused;
  refused.SetServerName("127.0.0.1:" + std::to_string(testing_support::RefusedPort()));
  ASSERT_TRUE(refused.Connect()) << "no request is sent when connecting";
  auto file = OpenDownloadFile(scratch.Path("refused.bin"));
  try {
    FetchFile(refused.GetConnection(), "small.txt", file.get(), nullptr);
    FAIL() << "no error from a refused connection";
  } catch (const InternetError& error) {
    EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_EQ(error.Operation(), "HttpSendRequestA");
  }
}

TEST_F(FaultTest, RepliesThatAreNotHttpNeitherCrashNorGrow) {
  // WinINet reads a reply without a status line as an old-style reply of
  // "200 OK" whose body is everything sent: only the caller's check of the
  // file (size, CRC) can reject it. Junk header lines are skipped.
  const struct {
    const char* path;
    size_t sentBodyBytes;
  } cases[] = {{"garbage/status", 600}, {"garbage/headers", 2000}, {"garbage/length", 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      std::string saved;
      FetchResult result = Fetch(c.path, &saved);
      EXPECT_LE(saved.size(), c.sentBodyBytes);
      EXPECT_EQ(result.bytes, saved.size());
      if (std::string(c.path) == "garbage/length") {
        EXPECT_FALSE(result.announcedLength) << "a length that is not a number was believed";
      }
    } catch (const InternetError& error) {
      EXPECT_NE(error.Code(), 0u);
    }
  }
}

TEST_F(FaultTest, EndlessBodyStreamsThroughOneBufferWithoutGrowingMemory) {
  HttpRequest request(session.GetConnection(), "endless.bin");
  request.Send();
  PROCESS_MEMORY_COUNTERS before = {};
  before.cb = sizeof before;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &before, sizeof before);
  constexpr uint64_t kEnough = 96ull * 1024 * 1024;
  uint64_t seen = 0;
  SIZE_T largestWorkingSet = 0;
  FetchResult result = request.ReadBody([&](const char* data, DWORD size) {
    if (data[0] != 'e' || data[size - 1] != 'e') return false;
    seen += size;
    PROCESS_MEMORY_COUNTERS now = {};
    now.cb = sizeof now;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &now, sizeof now);
    if (now.WorkingSetSize > largestWorkingSet) largestWorkingSet = now.WorkingSetSize;
    return seen < kEnough;
  });
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.Complete());
  EXPECT_GE(seen, kEnough);
  EXPECT_LT(largestWorkingSet, before.WorkingSetSize + 8 * 1024 * 1024)
      << "memory grew with the body";
}

TEST_F(FaultTest, FailedWriteStopsTheTransferAndKeepsItsCode) {
  // A handle opened for reading only: every write fails.
  std::string local = scratch.Path("readonly.bin");
  ASSERT_TRUE(testing_support::WriteFileBytes(local, "x"));
  win32::FileHandle file(::CreateFileA(local.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file);
  FetchResult result = FetchFile(session.GetConnection(), "drip.bin", file.get(), nullptr);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.writeError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(result.bytes, 0u);
}

}  // namespace

// A server that accepts the request and then stops answering, after its
// headers or before them: the call that waits fails once the time-out has
// passed, instead of waiting for ever.
TEST(StallTest, AServerThatStopsAnsweringFailsTheWaitingCallAtTheTimeOut) {
  ASSERT_NE(ServerPort("fault"), 0) << "the fault server is not running";
  constexpr DWORD kTimeOutMs = 1500;
  struct Case {
    const char* path;
    const char* failingCall;
  };
  const Case cases[] = {
      {"stall\\after-headers.bin", "InternetReadFile"},
      {"stall\\before-headers.bin", "HttpSendRequestA"},
  };
  transfer::TransferTimeoutOverride shortTimeOut(kTimeOutMs);
  ScratchFolder scratch;
  for (const Case& stall : cases) {
    SCOPED_TRACE(stall.path);
    ServerSession session;
    session.SetServerName(ServerAddress("fault"));
    ASSERT_TRUE(session.Connect());
    auto file = OpenDownloadFile(scratch.Path("stalled.bin"));
    const DWORD started = ::GetTickCount();
    try {
      FetchFile(session.GetConnection(), stall.path, file.get(), nullptr);
      ADD_FAILURE() << "a stalled server gave no error";
    } catch (const InternetError& error) {
      // Windows says ERROR_INTERNET_TIMEOUT; Wine 8 passes the socket's
      // WSAETIMEDOUT on from a read and says ERROR_INTERNET_CONNECTION_ABORTED
      // for a send. The workers treat every code alike.
      EXPECT_TRUE(error.Code() == ERROR_INTERNET_TIMEOUT || error.Code() == WSAETIMEDOUT ||
                  error.Code() == ERROR_INTERNET_CONNECTION_ABORTED)
          << error.Code();
      EXPECT_EQ(error.Operation(), stall.failingCall);
    }
    const DWORD took = ::GetTickCount() - started;
    std::printf("stall %s: the call failed after %lu ms (time-out %lu ms)\n", stall.path,
                static_cast<unsigned long>(took), static_cast<unsigned long>(kTimeOutMs));
    EXPECT_GE(took, kTimeOutMs - 200) << "it was the time-out that ended the wait";
    EXPECT_LT(took, kTimeOutMs + 2000);
  }
}

// A connection kept after one file serves the next; one the server closed
// while it lay idle (its keep-alive time-out) is replaced without an error.
TEST_F(FaultTest, AKeptConnectionServesTheNextFileAndOneClosedWhileIdleIsReplaced) {
  const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" +
                          std::to_string(::GetTickCount());
  const char* names[] = {"first", "at-once", "after-a-pause"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = "kept/" + tag + "-" + name + ".bin";
    std::string saved;
    FetchResult result = Fetch(path, &saved);
    EXPECT_EQ(result.statusCode, 200u);
    EXPECT_TRUE(result.Complete());
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "kept:/" + path + ";";
    EXPECT_TRUE(saved == expected) << saved.size() << " bytes";
    // Longer than the server keeps an idle connection (half a second).
    if (std::string(name) == "at-once") ::Sleep(1500);
  }
  auto connectionOf = [&tag](const std::string& name) {
    const std::string log = RequestsLog();
    const std::string line = "/kept/" + tag + "-" + name + ".bin ";
    auto at = log.find(line);
    if (at == std::string::npos) return std::string("(no request)");
    auto conn = log.find(" conn=", at);
    return log.substr(conn + 6, log.find('\n', conn) - conn - 6);
  };
  EXPECT_EQ(connectionOf("at-once"), connectionOf("first"))
      << "the second file did not reuse the first one's connection";
  EXPECT_NE(connectionOf("after-a-pause"), connectionOf("first"));
  EXPECT_NE(connectionOf("after-a-pause"), "(no request)");
}
