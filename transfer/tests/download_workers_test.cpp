// The catalogue, download and connect workers behind the real progress
// dialog, against real servers on loopback: nginx and the fault server of
// testing/servers, and a server inside this program for the cases those
// cannot give (copies that differ, a dripping or stalled line, a server that
// goes away and comes back). Every prompt is answered through its controls.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>

#include "catalogue/file_crc.h"
#include "catalogue/text_list.h"
#include "dialogs/tests/settings_guard.h"
#include "resources/ids.h"
#include "testing/file_holder.h"
#include "testing/scratch.h"
#include "testing/servers/test_servers.h"
#include "transfer/progress_dialog.h"
#include "transfer/server_session.h"
#include "transfer/transfer_timeouts.h"
#include "transfer/tests/loopback_server.h"
#include "transfer/tests/progress_runner.h"
#include "transfer/tests/progress_test_support.h"
#include "transfer/workers/fetch_catalogue.h"
#include "transfer/workers/prefetch.h"
#include "win32/files.h"
#include "win32/held_files.h"
#include "win32/resources.h"

namespace {

using catalogue::TextList;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;
using transfer::ProgressDialog;
using transfer::ServerSession;
using namespace transfer_testing;

constexpr int kStopButton = IDC_LOCAL_INSTALL;  // 1003 in the connection-failure dialog
constexpr int kRetryButton = IDC_TRY_AGAIN;     // 1004

std::unique_ptr<ServerSession> Connected(const std::string& serverName) {
  auto session = std::make_unique<ServerSession>();
  session->SetServerName(serverName);
  session->SetUserName("nczxxptp");
  session->SetPassword("mirtol");
  EXPECT_TRUE(session->Connect()) << serverName;
  return session;
}

std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

Reply Answer(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}


// The connection-failure dialog (template 131), on any thread of ours.
HWND WaitForFailureChoice(HWND except = nullptr, DWORD timeoutMs = 15000) {
  return WaitForProcessDialog(IDC_TRY_AGAIN, except, timeoutMs);
}
// A prompt of template 141 or 142.
HWND WaitForPrompt(HWND except = nullptr, DWORD timeoutMs = 10000) {
  return WaitForProcessDialog(IDC_PROMPT_ICON, except, timeoutMs);
}

class WorkersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglishResources(); }
  ScratchFolder scratch;
};

// ---- Mode 1: the catalogue

class CatalogueTest : public WorkersTest {
 protected:
  std::string Work() {
    std::string folder = scratch.Path("work");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
  }
  INT_PTR Run(const std::string& serverName, const std::function<void()>& script = nullptr,
              bool withSignature = false, uint64_t installedSize = 0) {
    session = Connected(serverName);
    work = Work();
    ProgressDialog dialog("Checking", "Catalogue", nullptr, session->GetConnection(), work,
                          session.get());
    dialog.range = 12000;
    if (withSignature) dialog.FetchSignature();
    dialog.SetInstalledCatalogueSize(installedSize);
    INT_PTR result = ShowDriven(dialog, script);
    refusals = dialog.Refusals();
    return result;
  }
  bool Exists(const char* name) {
    return ::GetFileAttributesA((work + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::unique_ptr<ServerSession> session;
  std::string work;
  std::vector<transfer::WorkerLink::Refusal> refusals;
};

// The limit is the larger of the ceiling and eight times the installed
// copy: a body past it stops there in each attempt (the second copy never
// asked for), no copy stays, and the caller learns why; the same body under
// a larger installed copy's limit is taken.
TEST_F(CatalogueTest, ABodyPastItsLimitFailsEachAttempt) {
  static_assert(transfer::CatalogueSizeLimit(0) == transfer::kCatalogueCeiling);
  static_assert(transfer::CatalogueSizeLimit(1u << 20) == transfer::kCatalogueCeiling * 2);
  static_assert(transfer::CatalogueSizeLimit(~uint64_t{0}) == ~uint64_t{0});
  const std::string body = Pattern(static_cast<size_t>(transfer::kCatalogueCeiling) + 1, 'e');
  LoopbackServer server([&](const std::string&, int) { return Answer(200, body); });
  EXPECT_EQ(Run(server.Address()), transfer::ResultFailed);
  EXPECT_EQ(server.Requests(), transfer::kCatalogueAttempts);
  EXPECT_FALSE(Exists("versions.in_"));
  EXPECT_FALSE(Exists("versions.tmp"));
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].file, "versions.in_");
  EXPECT_NE(refusals[0].reason.find("limit of " + std::to_string(transfer::kCatalogueCeiling) + " bytes"),
            std::string::npos)
      << refusals[0].reason;
  EXPECT_EQ(refusals[0].attempts, transfer::kCatalogueAttempts);

  EXPECT_EQ(Run(server.Address(), nullptr, false, 1u << 20), transfer::ResultDone);
  EXPECT_TRUE(ReadFileBytes(work + "versions.in_") == body);
  EXPECT_TRUE(refusals.empty());
}

TEST_F(CatalogueTest, TwoCopiesThatAgreeAreKept) {
  const std::string body = Pattern(6000, 'a');
  LoopbackServer server([&](const std::string&, int) {
    Reply reply;
    reply.body = body;
    reply.pieceSize = 500;
    reply.pieceDelayMs = 25;
    return reply;
  });
  std::string counter;
  INT_PTR result = Run(server.Address(), [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    ::Sleep(400);
    counter = ControlText(w, IDC_PROGRESS_COUNTER);
    SaveWindowPng(w, ScreenshotPath("mode1-fetch-catalogue"));
  });
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_TRUE(ReadFileBytes(work + "versions.in_") == body);
  EXPECT_TRUE(ReadFileBytes(work + "versions.tmp") == body);
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/versions.in_", "/versions.in_"}));
  EXPECT_NE(counter.find(" / 11 KB"), std::string::npos) << counter;
  EXPECT_EQ(session->StatusWindow(), nullptr) << "no status texts for a dialog that has ended";
}

// With a key installed, the step also fetches the catalogue's signature:
// kept as served with status 200 (a huge one cut just past the largest a
// signature can be, so that its length refuses it), and never left from an
// earlier attempt when the server has none.
TEST_F(CatalogueTest, TheSignatureIsKeptAsServedOrNotAtAll) {
  const std::string catalogue = Pattern(6000, 'c'), signature = Pattern(512, 's');
  const struct {
    const char* name;
    int status;
    std::string served;
    std::string kept;  // empty: no versions.sig in the work folder
  } cases[] = {
      {"served", 200, signature, signature},
      {"missing on the server", 404, "no such file", ""},
      {"a server error", 500, signature, ""},
      {"far too long", 200, Pattern(20000, 'l'), Pattern(4097, 'l')},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&](const std::string& path, int) {
      return path == "/versions.sig" ? Answer(c.status, c.served) : Answer(200, catalogue);
    });
    // What an earlier attempt of the same run left.
    WriteFileBytes(Work() + "versions.sig", "stale");
    EXPECT_EQ(Run(server.Address(), nullptr, true), transfer::ResultDone) << c.name;
    EXPECT_EQ(ReadFileBytes(work + "versions.sig"), c.kept) << c.name;
    EXPECT_EQ(Exists("versions.sig"), !c.kept.empty()) << c.name;
    EXPECT_EQ(server.Paths(),
              (std::vector<std::string>{"/versions.in_", "/versions.in_", "/versions.sig"}))
        << c.name;
  }
}

struct CatalogueCase {
  const char* name;
  std::function<Reply(int number)> reply;
  INT_PTR result;
  int requests;
  int refuseAfter = -1;
};

TEST_F(CatalogueTest, ResultsOfEveryPath) {
  const std::string good = Pattern(6000, 'g');
  const CatalogueCase cases[] = {
      {"exactly 5000 bytes", [](int) { return Answer(200, Pattern(5000, 'x')); },
       transfer::ResultDone, 2},
      {"4999 bytes, four times", [](int) { return Answer(200, Pattern(4999, 'x')); },
       transfer::ResultFailed, 8},
      {"copies differ, then agree",
       [&](int n) { return Answer(200, n <= 2 ? Pattern(6000, static_cast<char>(n)) : good); },
       transfer::ResultDone, 4},
      {"a catalogue that changes with every request",
       [](int n) { return Answer(200, Pattern(6000, static_cast<char>(n))); },
       transfer::ResultFailed, 8},
      {"an error page of the right size", [](int) { return Answer(404, Pattern(6000, 'e')); },
       transfer::ResultFailed, 8},
      {"a short body", [](int) {
         Reply r = Answer(200, Pattern(6000, 's'));
         r.announced = 9000;
         return r;
       },
       transfer::ResultFailed, 8},
      {"a connection dropped without a reply counts as a bad copy", [](int) {
         Reply r;
         r.hangUp = true;
         return r;
       },
       transfer::ResultFailed, 8},
      {"the server goes away within the attempt: an Internet error ends it at once",
       [&](int) { return Answer(200, good); }, transfer::ResultFailed, 1, 1},
  };
  for (const CatalogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const std::string&, int n) { return c.reply(n); });
    server.RefuseAfter(c.refuseAfter);
    EXPECT_EQ(Run(server.Address()), c.result);
    EXPECT_EQ(server.Requests(), c.requests);
    const bool kept = c.result == transfer::ResultDone;
    EXPECT_EQ(Exists("versions.in_"), kept);
    EXPECT_EQ(Exists("versions.tmp"), kept);
  }
}

TEST_F(CatalogueTest, AnErrorPageFromTheFaultServerIsNeverTakenForTheCatalogue) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  EXPECT_EQ(Run(testing_support::ServerAddress("fault")), transfer::ResultFailed);
  EXPECT_FALSE(Exists("versions.in_"));
  EXPECT_FALSE(Exists("versions.tmp"));
}

TEST_F(CatalogueTest, AWorkFolderThatVanishedGivesNoCatalogue) {
  LoopbackServer server([&](const std::string&, int) { return Answer(200, Pattern(6000, 'v')); });
  session = Connected(server.Address());
  work = scratch.Path("gone") + "\\";
  ProgressDialog dialog("Checking", "Catalogue", nullptr, session->GetConnection(), work,
                        session.get());
  EXPECT_EQ(ShowDriven(dialog, nullptr), transfer::ResultFailed);
  EXPECT_FALSE(Exists("versions.in_"));
}

TEST_F(CatalogueTest, ARefusedConnectionFailsAtOnce) {
  DWORD started = ::GetTickCount();
  EXPECT_EQ(Run("127.0.0.1:" + std::to_string(testing_support::RefusedPort())),
            transfer::ResultFailed);
  EXPECT_LT(::GetTickCount() - started, 10000u);
  EXPECT_FALSE(Exists("versions.in_"));
}

// ---- Mode 2: the components

class DownloadTest : public WorkersTest {
 protected:
  void SetUp() override {
    folder = scratch.Path("dl") + "\\";
    ::CreateDirectoryA(folder.c_str(), nullptr);
  }
  // A catalogue in the download folder that lists the files with the CRC of
  // the given contents.
  void Catalogue(const std::vector<std::pair<std::string, std::string>>& files) {
    ScratchFolder temp;
    std::string text;
    std::string section;
    for (const auto& [key, bytes] : files) {
      std::string local = temp.Path("f");
      WriteFileBytes(local, bytes);
      std::string dir = key.substr(0, key.find_last_of('\\'));
      if (dir != section) text += "[" + dir + "]\r\n";
      section = dir;
      text += key + "=1.0.0.0;1;" + std::to_string(bytes.size()) + ";" +
              catalogue::FileCrcText(local) + "\r\n";
    }
    ASSERT_TRUE(WriteFileBytes(folder + "versions.ini", text));
  }
  INT_PTR Run(TextList& queue, const std::function<void()>& script, uint64_t range = 1000000,
              transfer::DownloadCheck furtherCheck = nullptr,
              std::shared_ptr<const transfer::OwnListings> own = nullptr,
              TextList* leftOut = nullptr) {
    ProgressDialog dialog("Downloading", "Components", nullptr, queue, session->GetConnection(),
                          folder, "Install_", session);
    dialog.range = range;
    if (furtherCheck) dialog.SetDownloadCheck(std::move(furtherCheck));
    if (own) dialog.SetOwnListings(std::move(own), leftOut);
    INT_PTR result = ShowDriven(dialog, script);
    workerRunningAfter = dialog.WorkerRunning();
    meterAfter = dialog.MeterPosition();
    refusalsAfter = dialog.Refusals();
    return result;
  }
  static std::string TitleOf(HWND window) {
    char text[256] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
  }
  std::string folder;
  std::vector<transfer::WorkerLink::Refusal> refusalsAfter;
  std::unique_ptr<ServerSession> session;
  bool workerRunningAfter = true;
  uint64_t meterAfter = 0;  // the bytes the bar counted when the step ended
};

TEST_F(DownloadTest, AnEmptyQueueIsDoneAtOnce) {
  session = Connected(testing_support::ServerAddress("nginx"));
  TextList queue;
  EXPECT_EQ(Run(queue, nullptr), transfer::ResultDone);
  EXPECT_FALSE(workerRunningAfter);
}

TEST_F(DownloadTest, FilesWithAFolderPartComeFromNginx) {
  const std::string top = "progress-test-" + std::to_string(::GetCurrentProcessId());
  const std::string served = testing_support::ServedFolder() + "\\" + top;
  ::CreateDirectoryA(served.c_str(), nullptr);
  ::CreateDirectoryA((served + "\\sub").c_str(), nullptr);
  const std::string x = Pattern(300000, 'x'), y = Pattern(7000, 'y');
  ASSERT_TRUE(WriteFileBytes(served + "\\sub\\x.bin", x));
  ASSERT_TRUE(WriteFileBytes(served + "\\sub\\y.bin", y));
  Catalogue({{top + "\\sub\\x.bin", x}, {top + "\\sub\\y.bin", y}});
  session = Connected(testing_support::ServerAddress("nginx"));
  TextList queue{top + "\\sub\\x.bin", top + "\\sub\\y.bin"};
  INT_PTR result = Run(queue, nullptr, x.size() + y.size());
  testing_support::RemoveTree(served);
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(ReadFileBytes(folder + top + "\\sub\\x.bin") == x);
  EXPECT_TRUE(ReadFileBytes(folder + top + "\\sub\\y.bin") == y);
}

// From its check to its expansion a download cannot change: another
// program's open for writing fails while the run holds it, and succeeds
// once the run lets go. A file that failed its check is not held.
TEST_F(DownloadTest, ACheckedDownloadIsHeldAgainstWritersUntilLetGo) {
  const std::string good = Pattern(20000, 'g');
  LoopbackServer server([&](const std::string& path, int) {
    return Answer(200, path == "/c/bad.bin" ? Pattern(20000, 'b') : good);
  });
  Catalogue({{"c\\good.bin", good}, {"c\\bad.bin", good}});
  session = Connected(server.Address());
  TextList queue{"c\\good.bin", "c\\bad.bin"};
  DWORD badWhileAsked = 0;
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    badWhileAsked = ::GetFileAttributesA((folder + "c\\bad.bin").c_str());
    Click(choice, kStopButton);
  });
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_EQ(badWhileAsked, INVALID_FILE_ATTRIBUTES) << "a failed file is deleted, not held";
  EXPECT_FALSE(win32::HeldDownloads().IsHeld(folder + "c\\bad.bin"));
  const std::string checked = folder + "c\\good.bin";
  EXPECT_TRUE(ReadFileBytes(checked) == good);
  EXPECT_EQ(testing_support::OpenForWritingElsewhere(checked),
            static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  win32::HeldDownloads().ReleaseAll();
  EXPECT_EQ(testing_support::OpenForWritingElsewhere(checked), 0u);
}

// The files ahead of the one shown are fetched a few at once: every file
// arrives whole and is fetched once, whatever order they finish in.
TEST_F(DownloadTest, FilesFetchedAheadArriveWholeAFewAtATimeOnKeptConnections) {
  const std::string top = "kept-" + std::to_string(::GetCurrentProcessId());
  const std::string served = testing_support::ServedFolder() + "\\" + top;
  ::CreateDirectoryA(served.c_str(), nullptr);
  std::vector<std::pair<std::string, std::string>> files;
  TextList queue;
  uint64_t total = 0;
  for (int i = 0; i < 24; ++i) {
    // Small files with a few large ones between them, so that files finish
    // out of their queue order.
    const size_t size = i % 6 == 0 ? 400000 + i : 3000 + 97 * i;
    const std::string name = "f" + std::to_string(i) + ".bin";
    files.emplace_back(top + "\\" + name, Pattern(size, static_cast<char>('a' + i)));
    ASSERT_TRUE(WriteFileBytes(served + "\\" + name, files.back().second));
    queue.push_back(files.back().first);
    total += size;
  }
  Catalogue(files);
  const std::string accessLog = testing_support::ServerStateFolder("nginx") + "\\access.log";
  const size_t logBefore = ReadFileBytes(accessLog).size();
  session = Connected(testing_support::ServerAddress("nginx"));
  INT_PTR result = Run(queue, nullptr, total);
  const std::string log = ReadFileBytes(accessLog).substr(logBefore);
  testing_support::RemoveTree(served);
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_TRUE(queue.empty());
  for (const auto& [key, bytes] : files)
    EXPECT_TRUE(ReadFileBytes(folder + key) == bytes) << key;
  int requests = 0;
  std::set<std::string> connections;
  std::regex line("GET /" + top + "/[^ ]+ HTTP/1\\.0\" 200 [^\n]* c([0-9]+)\n");
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    ++requests;
    connections.insert((*it)[1]);
  }
  EXPECT_EQ(requests, 24) << "each file fetched once\n" << log;
  // Connections are kept and reused: no more than the files in flight at
  // once (the one shown and those fetched ahead) ever open.
  EXPECT_LE(connections.size(), static_cast<size_t>(transfer::kFilesInFlight + 1)) << log;
  // And WinINet may open that many to one server, or the file shown would
  // wait behind those fetched ahead on a Windows that allows fewer.
  for (DWORD option : {static_cast<DWORD>(INTERNET_OPTION_MAX_CONNS_PER_SERVER),
                       static_cast<DWORD>(INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER)}) {
    DWORD allowed = 0;
    DWORD size = sizeof allowed;
    ASSERT_TRUE(::InternetQueryOptionA(nullptr, option, &allowed, &size)) << option;
    EXPECT_GE(allowed, static_cast<DWORD>(transfer::kFilesInFlight + 1)) << option;
  }
}

TEST_F(DownloadTest, AFileThatFailsItsCheckIsRetriedWithTheBarRolledBackThenStopped) {
  const std::string good = Pattern(20000, 'g');
  LoopbackServer server([&](const std::string& path, int) {
    return Answer(200, path == "/c/bad.bin" ? Pattern(20000, 'b') : good);
  });
  Catalogue({{"c\\bad.bin", good}, {"c\\good.bin", good}, {"c\\next.bin", good}});
  session = Connected(server.Address());
  TextList queue{"c\\good.bin", "c\\bad.bin", "c\\next.bin"};
  int firstPosition = -1, secondPosition = -1, requestsAtFirst = 0, requestsAtSecond = 0;
  HWND owner = nullptr, progress = nullptr;
  // Files ahead of the one shown may be fetched already: count the bad one's.
  auto badRequests = [&] {
    std::vector<std::string> paths = server.Paths();
    return static_cast<int>(std::count(paths.begin(), paths.end(), "/c/bad.bin"));
  };
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    progress = WaitForProgressDialog();
    owner = ::GetWindow(choice, GW_OWNER);
    firstPosition = SettledBarPosition(progress);
    requestsAtFirst = badRequests();
    SaveWindowPng(progress, ScreenshotPath("mode2-download-failure"));
    Click(choice, kRetryButton);
    WaitGone(choice);
    HWND again = WaitForFailureChoice(choice);
    ASSERT_TRUE(again);
    secondPosition = SettledBarPosition(progress);
    requestsAtSecond = badRequests();
    Click(again, kStopButton);
  });
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_EQ(owner, progress) << "the question belongs to the progress dialog";
  EXPECT_EQ(requestsAtFirst, 4);
  EXPECT_EQ(requestsAtSecond, 8);
  EXPECT_EQ(firstPosition, 20000 + 4 * 20000);
  EXPECT_EQ(secondPosition, firstPosition) << "the retry starts from where the file started";
  EXPECT_EQ(queue, (TextList{"c\\bad.bin", "c\\next.bin"}));
  EXPECT_EQ(::GetFileAttributesA((folder + "c\\bad.bin").c_str()), INVALID_FILE_ATTRIBUTES)
      << "nothing of a failed file is left as if it were verified";
  EXPECT_TRUE(ReadFileBytes(folder + "c\\good.bin") == good);
}

// A server that sends more than the catalogue lists cannot fill the disk:
// nothing past the listed size is written, and the file fails its check.
TEST_F(DownloadTest, ABodyLongerThanItsEntryIsNeverWrittenPastItsSize) {
  const std::string good = Pattern(20000, 'g');
  LoopbackServer server([&](const std::string& path, int) {
    return Answer(200, path == "/c/long.bin" ? good + Pattern(400000, 'l') : good);
  });
  Catalogue({{"c\\long.bin", good}, {"c\\good.bin", good}});
  session = Connected(server.Address());
  TextList queue{"c\\good.bin", "c\\long.bin"};
  int position = -1, requests = 0;
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    position = SettledBarPosition(WaitForProgressDialog());
    requests = server.Requests();
    Click(choice, kStopButton);
  }, 10000000);
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_EQ(requests, 1 + 4);
  // The bar counts what was written: the good file, then at most the listed
  // size in each of the four attempts.
  EXPECT_GE(position, 20000);
  EXPECT_LE(position, 20000 + 4 * 20000);
  EXPECT_EQ(::GetFileAttributesA((folder + "c\\long.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(ReadFileBytes(folder + "c\\good.bin") == good);
}

// A check besides the CRC (the signed catalogue's digests) sees each file
// that passed its CRC, in the download folder; a file it refuses is retried
// and then offered to the user like a file that failed its CRC.
TEST_F(DownloadTest, AFileRefusedByTheFurtherCheckIsRetriedThenOffered) {
  const std::string body = Pattern(5000, 'k');
  LoopbackServer server([&](const std::string&, int) { return Answer(200, body); });
  Catalogue({{"c\\kept.bin", body}, {"c\\refused.bin", body}});
  session = Connected(server.Address());
  std::mutex lock;
  std::map<std::string, int> checks;
  std::string checkedFolder;
  auto check = [&](const std::string& where, const std::string& relativePath) {
    std::lock_guard<std::mutex> guard(lock);
    ++checks[relativePath];
    checkedFolder = where;
    // The file is there, whole, when it is checked.
    const bool passes = ReadFileBytes(where + relativePath) == body && relativePath != "c\\refused.bin";
    return passes ? std::string() : std::string("the test's reason");
  };
  TextList queue{"c\\kept.bin", "c\\refused.bin"};
  int requestsAtChoice = 0;
  std::string title;
  INT_PTR result = Run(
      queue,
      [&] {
        HWND choice = WaitForFailureChoice();
        ASSERT_TRUE(choice);
        requestsAtChoice = server.Requests();
        title = TitleOf(choice);
        Click(choice, kStopButton);
      },
      1000000, check);
  // The server answered: the choice says its file was refused, and the
  // caller learns which and why, once for the four attempts.
  EXPECT_EQ(title, "File Refused");
  ASSERT_EQ(refusalsAfter.size(), 1u);
  EXPECT_EQ(refusalsAfter[0].file, "c\\refused.bin");
  EXPECT_EQ(refusalsAfter[0].reason, "the test's reason");
  EXPECT_EQ(refusalsAfter[0].attempts, 4);
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_EQ(checkedFolder, folder);
  EXPECT_EQ(checks["c\\kept.bin"], 1);
  EXPECT_EQ(checks["c\\refused.bin"], 4) << "each attempt that passed its CRC is checked";
  EXPECT_EQ(requestsAtChoice, 1 + 4);
  EXPECT_EQ(queue, (TextList{"c\\refused.bin"}));
  EXPECT_TRUE(ReadFileBytes(folder + "c\\kept.bin") == body);
  EXPECT_EQ(::GetFileAttributesA((folder + "c\\refused.bin").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a refused file is not left as if it were verified";
}

TEST_F(DownloadTest, CancelInTheFailureQuestionIsConfirmedFirst) {
  LoopbackServer server([&](const std::string&, int) { return Answer(404, "no such file"); });
  Catalogue({{"c\\a.bin", "content"}});
  session = Connected(server.Address());
  TextList queue{"c\\a.bin"};
  bool askedAgain = false;
  std::string confirmText, title;
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    title = TitleOf(choice);  // a 404 refuses no file: the server's answer was no file
    ::PostMessageA(choice, WM_COMMAND, IDCANCEL, 0);
    HWND confirm = WaitForPrompt();
    ASSERT_TRUE(confirm);
    confirmText = ControlText(confirm, IDC_PROMPT_TEXT);
    Click(confirm, IDCANCEL);  // no: ask again
    WaitGone(confirm);
    HWND again = WaitForFailureChoice(choice);
    askedAgain = again != nullptr;
    ASSERT_TRUE(again);
    ::PostMessageA(again, WM_COMMAND, IDCANCEL, 0);
    HWND confirm2 = WaitForPrompt(confirm);
    ASSERT_TRUE(confirm2);
    Click(confirm2, IDOK);
  });
  EXPECT_EQ(result, transfer::ResultCancelled);
  EXPECT_TRUE(askedAgain);
  EXPECT_EQ(confirmText, win32::LoadResString(IDS_CANCEL_CONFIRM_TEXT));
  EXPECT_EQ(queue, (TextList{"c\\a.bin"}));
  EXPECT_EQ(title, "No Connection");
  EXPECT_TRUE(refusalsAfter.empty());
}

TEST_F(DownloadTest, AnUnsafeEntryIsNeverFetchedNorWritten) {
  LoopbackServer server([&](const std::string&, int) { return Answer(200, "x"); });
  Catalogue({{"c\\a.bin", "x"}});
  session = Connected(server.Address());
  TextList queue{"..\\escaped.bin", "c\\a.bin"};
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    Click(choice, kStopButton);
  });
  EXPECT_EQ(result, transfer::ResultStopped);
  // The safe file after it may have been fetched ahead; the unsafe one never.
  for (const std::string& path : server.Paths())
    EXPECT_EQ(path.find("escaped"), std::string::npos) << path;
  EXPECT_EQ(queue, (TextList{"..\\escaped.bin", "c\\a.bin"}));
  EXPECT_EQ(::GetFileAttributesA(scratch.Path("escaped.bin").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DownloadTest, ADownloadFolderThatVanishedLeavesNothingBehind) {
  LoopbackServer server([&](const std::string&, int) { return Answer(200, "content"); });
  Catalogue({{"c\\a.bin", "content"}});
  testing_support::RemoveTree(scratch.Path("dl"));
  session = Connected(server.Address());
  TextList queue{"c\\a.bin"};
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    Click(choice, kStopButton);
  });
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_EQ(queue, (TextList{"c\\a.bin"}));
  EXPECT_EQ(::GetFileAttributesA(scratch.Path("dl").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The server is gone when the transfer starts and is back when the user
// retries: the retry makes a new session from the stored settings.
TEST_F(DownloadTest, RetryAfterTheServerCameBackReconnects) {
  SettingsGuard settings{{"ServerName"}};
  const std::string body = Pattern(3000, 'r');
  LoopbackServer server([&](const std::string&, int) { return Answer(200, body); });
  const std::string address = server.Address();
  SettingsGuard::Text("ServerName", address);
  Catalogue({{"c\\r.bin", body}});
  session = Connected(address);
  session->SetUserName("only-in-the-first-session");
  server.Stop();
  TextList queue{"c\\r.bin"};
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    ASSERT_TRUE(server.Start());
    Click(choice, kRetryButton);
  });
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(ReadFileBytes(folder + "c\\r.bin") == body);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->UserName(), "nczxxptp") << "the session was made anew from the settings";
  EXPECT_TRUE(session->GetConnection());
}

// Cancel while a slow line drips a large file: not confirmed, the download
// goes on; confirmed, the dialog ends promptly, the worker has ended, the
// file is closed, and the partial file is left for the clean-up.
TEST_F(DownloadTest, CancelDuringASlowDownload) {
  const std::string body = Pattern(4 * 1024 * 1024, 's');
  LoopbackServer server([&](const std::string&, int) {
    Reply reply = Answer(200, body);
    reply.pieceSize = 4096;
    reply.pieceDelayMs = 20;
    return reply;
  });
  Catalogue({{"c\\slow.bin", body}});
  session = Connected(server.Address());
  TextList queue{"c\\slow.bin"};
  std::string before, after;
  DWORD confirmedAt = 0;
  INT_PTR result = Run(queue, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    ::Sleep(500);
    SaveWindowPng(w, ScreenshotPath("mode2-download-components"));
    Click(w, IDC_PROGRESS_CANCEL);
    HWND confirm = WaitForPrompt();
    ASSERT_TRUE(confirm);
    Click(confirm, IDCANCEL);
    WaitGone(confirm);
    before = ControlText(w, IDC_PROGRESS_COUNTER);
    ::Sleep(600);
    after = ControlText(w, IDC_PROGRESS_COUNTER);
    Click(w, IDC_PROGRESS_CANCEL);
    HWND confirm2 = WaitForPrompt(confirm);
    ASSERT_TRUE(confirm2);
    confirmedAt = ::GetTickCount();
    Click(confirm2, IDOK);
  });
  const DWORD took = ::GetTickCount() - confirmedAt;
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_LT(took, 3000u) << "the dialog ends promptly";
  EXPECT_FALSE(workerRunningAfter);
  EXPECT_NE(before, after) << "an unconfirmed Cancel leaves the download running";
  // Closed exactly once: nobody holds the partial file any more.
  const std::string partial = folder + "c\\slow.bin";
  HANDLE exclusive = ::CreateFileA(partial.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "the partial file stays for the clean-up";
  if (exclusive != INVALID_HANDLE_VALUE) ::CloseHandle(exclusive);
  EXPECT_LT(ReadFileBytes(partial).size(), body.size());
  EXPECT_EQ(queue, (TextList{"c\\slow.bin"}));
  EXPECT_EQ(server.Requests(), 1);
}

// The download ends while the Cancel question is open: the worker's result
// stands and the question goes away by itself.
TEST_F(DownloadTest, AStepThatEndsWhileCancelIsAskedKeepsItsResult) {
  const std::string body = Pattern(60000, 'q');
  LoopbackServer server([&](const std::string&, int) {
    Reply reply = Answer(200, body);
    reply.pieceSize = 4000;
    reply.pieceDelayMs = 60;
    return reply;
  });
  Catalogue({{"c\\q.bin", body}});
  session = Connected(server.Address());
  TextList queue{"c\\q.bin"};
  bool questionWentAway = false;
  INT_PTR result = Run(queue, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    Click(w, IDC_PROGRESS_CANCEL);
    HWND confirm = WaitForPrompt();
    ASSERT_TRUE(confirm);
    questionWentAway = WaitGone(confirm, 15000);
  });
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_TRUE(questionWentAway);
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(ReadFileBytes(folder + "c\\q.bin") == body);
}

// ---- A server that stops answering (the fault server's stall modes)

struct StallCase {
  const char* entry;  // queue entry, requested as "/stall/..."
  const char* name;
};
constexpr StallCase kStalls[] = {
    {"stall\\after-headers.bin", "after its headers"},
    {"stall\\before-headers.bin", "before its headers"},
};

// With a short time-out the stalled transfer fails like any other: the user
// is asked within a few seconds, and Stop keeps the file in the queue.
TEST_F(DownloadTest, AStalledServerEndsInTheUsersChoice) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  constexpr DWORD kTimeOutMs = 2000;
  for (const StallCase& stall : kStalls) {
    SCOPED_TRACE(stall.name);
    transfer::TransferTimeoutOverride shortTimeOut(kTimeOutMs);
    Catalogue({{stall.entry, "never sent"}});
    session = Connected(testing_support::ServerAddress("fault"));
    TextList queue{stall.entry};
    DWORD shownAt = 0, askedAt = 0;
    INT_PTR result = Run(queue, [&] {
      ASSERT_TRUE(WaitForProgressDialog());
      shownAt = ::GetTickCount();
      HWND choice = WaitForFailureChoice(nullptr, 20000);
      askedAt = ::GetTickCount();
      ASSERT_TRUE(choice) << "no choice while the server holds the line";
      Click(choice, kStopButton);
    });
    const DWORD took = askedAt - shownAt;
    std::printf("stall %s: the user's choice came %lu ms after the dialog (time-out %lu ms)\n",
                stall.name, static_cast<unsigned long>(took), static_cast<unsigned long>(kTimeOutMs));
    EXPECT_EQ(result, transfer::ResultStopped);
    EXPECT_GE(took, kTimeOutMs - 300) << "the time-out, not the server, ended the wait";
    EXPECT_LT(took, kTimeOutMs + 3000);
    EXPECT_EQ(queue, (TextList{stall.entry}));
    EXPECT_EQ(::GetFileAttributesA((folder + stall.entry).c_str()), INVALID_FILE_ATTRIBUTES)
        << "nothing of the stalled file is left";
  }
}

// A confirmed Cancel while the server holds the line: the dialog stays in
// sight (Cancel disabled) for as long as the worker's call cannot be cut
// short, DoModal returns as soon as the window has gone, and that is within
// 2 s of the Cancel. Under Wine 8 the stop's close does not end the waiting
// call (with a 20 s time-out the window stayed 19.3 s after the Cancel): the
// short time-out is what ends it here. On Windows the close ends it.
TEST_F(DownloadTest, CancelDuringAStallEndsTheDialogPromptly) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  constexpr DWORD kTimeOutMs = 1500;
  for (const StallCase& stall : kStalls) {
    SCOPED_TRACE(stall.name);
    transfer::TransferTimeoutOverride shortTimeOut(kTimeOutMs);
    Catalogue({{stall.entry, "never sent"}});
    session = Connected(testing_support::ServerAddress("fault"));
    TextList queue{stall.entry};
    DWORD confirmedAt = 0, goneAt = 0;
    bool cancelStayedEnabled = false;
    INT_PTR result = Run(queue, [&] {
      HWND w = WaitForProgressDialog();
      ASSERT_TRUE(w);
      ::Sleep(500);  // the request is out and the server holds it
      Click(w, IDC_PROGRESS_CANCEL);
      HWND confirm = WaitForPrompt();
      ASSERT_TRUE(confirm);
      confirmedAt = ::GetTickCount();
      Click(confirm, IDOK);
      WaitGone(confirm);
      while (::IsWindow(w) && ::IsWindowVisible(w) && ::GetTickCount() - confirmedAt < 20000) {
        if (::GetTickCount() - confirmedAt > 300 &&
            ::IsWindowEnabled(::GetDlgItem(w, IDC_PROGRESS_CANCEL)))
          cancelStayedEnabled = true;
        ::Sleep(5);
      }
      goneAt = ::GetTickCount();
    });
    const DWORD returnedAt = ::GetTickCount();
    std::printf("stall %s: Cancel confirmed, window gone after %lu ms, DoModal returned after %lu ms "
                "(time-out %lu ms)\n",
                stall.name, static_cast<unsigned long>(goneAt - confirmedAt),
                static_cast<unsigned long>(returnedAt - confirmedAt),
                static_cast<unsigned long>(kTimeOutMs));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(workerRunningAfter);
    EXPECT_LT(returnedAt - goneAt, 300u) << "no wait behind a window that has gone";
    EXPECT_FALSE(cancelStayedEnabled) << "a second Cancel has nothing left to do";
    EXPECT_LT(returnedAt - confirmedAt, 2000u) << "the dialog ends within 2 s of the Cancel";
    EXPECT_EQ(queue, (TextList{stall.entry}));
  }
}

// A really full disk: the download folder lies on a 256 KB tmpfs.
std::string SmallDisk() {
  const char* build = std::getenv("QV_BUILD");
  return testing_support::WinePath(build ? build : ".") + "\\transfer-diskfull\\small";
}

TEST_F(DownloadTest, AFullDiskAsksAndTheAnswerDecides) {
  const std::string disk = SmallDisk();
  if (::GetFileAttributesA((disk + "\\.mounted").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no small disk could be mounted on this machine";
  const std::string body = Pattern(150000, 'f');
  LoopbackServer server([&](const std::string&, int) { return Answer(200, body); });
  struct Case {
    const char* name;
    bool makeRoom;
    INT_PTR result;
  } cases[] = {{"cancel", false, transfer::ResultCancelled}, {"room made, retry", true, transfer::ResultDone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder = disk + "\\dl\\";
    testing_support::RemoveTree(disk + "\\dl");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    Catalogue({{"c\\big.bin", body}});
    // Leaves about 60 KB free.
    const std::string filler = disk + "\\filler.bin";
    ASSERT_TRUE(WriteFileBytes(filler, std::string(256 * 1024 - 60 * 1024 - 16 * 1024, 'z')));
    session = Connected(server.Address());
    TextList queue{"c\\big.bin"};
    std::string title;
    INT_PTR result = Run(queue, [&] {
      HWND prompt = WaitForPrompt(nullptr, 15000);
      ASSERT_TRUE(prompt);
      char t[256] = {};
      ::GetWindowTextA(prompt, t, sizeof t);
      title = t;
      if (c.makeRoom) {
        ::DeleteFileA(filler.c_str());
        Click(prompt, IDOK);
      } else {
        Click(prompt, IDCANCEL);
      }
    });
    ::DeleteFileA(filler.c_str());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(title, win32::LoadResString(IDS_DISK_FULL_TITLE));
    const std::string saved = ReadFileBytes(folder + "c\\big.bin");
    if (c.result == transfer::ResultDone) {
      EXPECT_TRUE(saved == body);
    } else {
      EXPECT_EQ(::GetFileAttributesA((folder + "c\\big.bin").c_str()), INVALID_FILE_ATTRIBUTES)
          << "the file being written is deleted";
    }
  }
  testing_support::RemoveTree(disk + "\\dl");
}

// ---- Resumed downloads (the fault server's /resume/ paths)

// The fault server's /resume/ file: 64 KB blocks of (i * 7) % 251, each
// starting with its number, big-endian.
const std::string& ResumeBody() {
  static const std::string body = [] {
    constexpr size_t kBlock = 65536, kSize = 16 * 1024 * 1024;
    std::string block(kBlock, '\0');
    for (size_t i = 0; i < kBlock; ++i) block[i] = static_cast<char>(i * 7 % 251);
    std::string all;
    all.reserve(kSize);
    for (size_t k = 0; k < kSize / kBlock; ++k) {
      for (int b = 3; b >= 0; --b) block[3 - b] = static_cast<char>((k >> (8 * b)) & 0xFF);
      all += block;
    }
    return all;
  }();
  return body;
}

// What the fault server sent for one request: its "sent" line in requests.log.
struct SentLine {
  std::string range;  // the request's Range header, "-" without one
  std::string status;
  uint64_t bytes = 0;  // headers included
};

std::vector<SentLine> SentFor(const std::string& log, const std::string& path) {
  std::vector<SentLine> lines;
  const std::string head = "sent " + path + " range=";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    if (at > 0 && log[at - 1] != '\n') continue;
    const size_t end = log.find('\n', at);
    std::smatch m;
    const std::string line = log.substr(at + head.size(), end - at - head.size());
    if (std::regex_match(line, m, std::regex("(.*) status=(\\S+) bytes=(\\d+)")))
      lines.push_back({m[1], m[2], std::stoull(m[3].str())});
  }
  return lines;
}

class ResumeTest : public DownloadTest {
 protected:
  // A path of its own, so that the server's "first request" is this run's.
  static std::string Entry(const std::string& mode) {
    static int serial = 0;
    return "resume\\r" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount()) + "-" + std::to_string(++serial) + "\\" + mode +
           ".bin";
  }
  static std::string ServerPath(std::string entry) {
    std::replace(entry.begin(), entry.end(), '\\', '/');
    return "/" + entry;
  }
  static std::string RequestsLog() {
    return ReadFileBytes(testing_support::ServerStateFolder("fault") + "\\requests.log");
  }
};

// Each file is cut at 90 % on its first request. Alone in the queue it is
// fetched by the worker's own attempts; two in the queue are both fetched
// ahead first, so the rest is asked for after a file fetched ahead came cut.
TEST_F(ResumeTest, ACutFileIsContinuedOrFetchedWholeAsTheAnswersAllow) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  const std::string& body = ResumeBody();
  const uint64_t size = body.size(), cut = size * 9 / 10;
  const std::string rest = "bytes=" + std::to_string(cut) + "-";
  const struct {
    const char* name;
    const char* mode;
    std::vector<std::pair<std::string, std::string>> requests;  // Range, status
    double fetched;  // body bytes sent for the file, in files
    uint64_t counted;  // what the bar counts for the file, in bytes
    double within = 0.001;  // of `fetched`
  } cases[] = {
      {"a 206 for the rest: continued", "cut", {{"-", "200"}, {rest, "206"}}, 1.0, size},
      {"a server that ignores Range: fetched whole", "ignores-range",
       {{"-", "200"}, {rest, "200"}}, 1.9, size},
      // The resumed whole fails its check: deleted, and the next request on
      // the same handle carries no Range.
      {"a wrong tail: the next attempt is a full fetch", "wrong-tail",
       {{"-", "200"}, {rest, "206"}, {"-", "200"}}, 2.0, 2 * size},
      // A 206 for another range than the one asked: refused unread (so the
      // server may get fewer of its bytes out), dropped, then fetched whole.
      {"a 206 for another range: refused, then a full fetch", "wrong-range",
       {{"-", "200"}, {rest, "206"}, {"-", "200"}}, 2.0, size, 0.1},
  };
  for (const auto& c : cases) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? ", fetched ahead" : ", alone"));
      TextList queue{Entry(c.mode)};
      if (ahead) queue.push_back(Entry(c.mode));
      const TextList entries = queue;
      std::vector<std::pair<std::string, std::string>> listed;
      for (const std::string& entry : entries) listed.emplace_back(entry, body);
      Catalogue(listed);
      session = Connected(testing_support::ServerAddress("fault"));
      INT_PTR result = Run(queue, nullptr, 10 * size);
      EXPECT_EQ(result, transfer::ResultDone);
      EXPECT_TRUE(queue.empty());
      EXPECT_EQ(meterAfter, c.counted * entries.size()) << "the bar counts each byte once";
      const std::string log = RequestsLog();
      for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        const std::string local = folder + entry;
        EXPECT_TRUE(ReadFileBytes(local) == body) << "whole and right";
        EXPECT_TRUE(win32::HeldDownloads().IsHeld(local)) << "checked and held";
        const std::vector<SentLine> sent = SentFor(log, ServerPath(entry));
        ASSERT_EQ(sent.size(), c.requests.size()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        uint64_t bytes = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
          EXPECT_EQ(sent[i].range, c.requests[i].first) << "request " << i;
          EXPECT_EQ(sent[i].status, c.requests[i].second) << "request " << i;
          bytes += sent[i].bytes;
        }
        const double files = static_cast<double>(bytes) / static_cast<double>(size);
        std::printf("resume %s%s: %zu requests, %llu bytes sent = %.4f times the file\n", c.mode,
                    ahead ? " (fetched ahead)" : "", sent.size(),
                    static_cast<unsigned long long>(bytes), files);
        EXPECT_NEAR(files, c.fetched, c.within);
      }
      win32::HeldDownloads().ReleaseAll();
    }
  }
}

// A file with a listing of its own (a patch) that comes cut short is
// continued like any other, not left out.
TEST_F(ResumeTest, AFileWithAListingOfItsOwnIsContinuedToo) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  const std::string& body = ResumeBody();
  const uint64_t cut = body.size() * 9 / 10;
  const std::string entry = Entry("cut");
  auto own = std::make_shared<transfer::OwnListings>();
  (*own)[entry] = transfer::OwnListing{
      body.size(), [&body](const std::string& where, const std::string& relativePath) {
        return ReadFileBytes(where + relativePath) == body ? std::string() : std::string("wrong");
      }};
  Catalogue({});
  session = Connected(testing_support::ServerAddress("fault"));
  TextList queue{entry}, leftOut;
  EXPECT_EQ(Run(queue, nullptr, 10 * body.size(), nullptr, own, &leftOut), transfer::ResultDone);
  EXPECT_TRUE(leftOut.empty());
  EXPECT_EQ(meterAfter, body.size()) << "the bar counts each byte once";
  EXPECT_TRUE(ReadFileBytes(folder + entry) == body);
  const std::vector<SentLine> sent = SentFor(RequestsLog(), ServerPath(entry));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].range, "bytes=" + std::to_string(cut) + "-");
  EXPECT_EQ(sent[1].status, "206");
  win32::HeldDownloads().ReleaseAll();
}

// The first answer holds the line after 90 %: the read times out, the user
// is asked, and Try again (a new session) asks for the rest only. The bar,
// rolled back by the retry, counts the kept part once again, no more.
TEST_F(ResumeTest, TryAgainAfterATimedOutReadAsksForTheRest) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  SettingsGuard settings{{"ServerName"}};
  SettingsGuard::Text("ServerName", testing_support::ServerAddress("fault"));
  transfer::TransferTimeoutOverride shortTimeOut(2000);
  const std::string& body = ResumeBody();
  const uint64_t size = body.size(), cut = size * 9 / 10;
  const std::string entry = Entry("stall-cut");
  Catalogue({{entry, body}});
  session = Connected(testing_support::ServerAddress("fault"));
  TextList queue{entry};
  uint64_t keptWhileAsked = 0;
  bool heldWhileAsked = true;
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice(nullptr, 30000);
    ASSERT_TRUE(choice);
    keptWhileAsked = ReadFileBytes(folder + entry).size();
    heldWhileAsked = win32::HeldDownloads().IsHeld(folder + entry);
    Click(choice, kRetryButton);
  }, 10 * size);
  EXPECT_EQ(result, transfer::ResultDone);
  // What reached the program before the time-out; WinINet may have had more.
  EXPECT_GT(keptWhileAsked, 0u) << "the bytes that arrived stay for the retry";
  EXPECT_LE(keptWhileAsked, cut);
  EXPECT_FALSE(heldWhileAsked) << "a partial file is never held";
  EXPECT_TRUE(ReadFileBytes(folder + entry) == body);
  EXPECT_EQ(meterAfter, size) << "the bar counts each byte once";
  const std::vector<SentLine> sent = SentFor(RequestsLog(), ServerPath(entry));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].range, "-");
  EXPECT_EQ(sent[1].range, "bytes=" + std::to_string(keptWhileAsked) + "-");
  EXPECT_EQ(sent[1].status, "206");
  win32::HeldDownloads().ReleaseAll();
}

// Stop after a cut leaves nothing of the file: kept bytes are only for a
// retry of the same step.
TEST_F(ResumeTest, StopAfterACutLeavesNothingOfTheFile) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  transfer::TransferTimeoutOverride shortTimeOut(2000);
  const std::string entry = Entry("stall-cut");
  Catalogue({{entry, ResumeBody()}});
  session = Connected(testing_support::ServerAddress("fault"));
  TextList queue{entry};
  bool keptWhileAsked = false;
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice(nullptr, 30000);
    ASSERT_TRUE(choice);
    keptWhileAsked = ::GetFileAttributesA((folder + entry).c_str()) != INVALID_FILE_ATTRIBUTES;
    Click(choice, kStopButton);
  });
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_TRUE(keptWhileAsked);
  EXPECT_EQ(::GetFileAttributesA((folder + entry).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(queue, (TextList{entry}));
}

// A file fetched ahead that came cut, and that the worker never reached,
// is not left behind when the user stops at an earlier file's failure.
TEST_F(ResumeTest, StopLeavesNoCutFileFetchedAhead) {
  ASSERT_NE(testing_support::ServerPort("fault"), 0);
  // Different bytes at every request: it never passes its check.
  const std::string failing = "changing.bin";
  const std::string ahead = Entry("cut");
  Catalogue({{failing, Pattern(6000, 'z')}, {ahead, ResumeBody()}});
  session = Connected(testing_support::ServerAddress("fault"));
  TextList queue{failing, ahead};
  uint64_t aheadBytesAtStop = 0;
  INT_PTR result = Run(queue, [&] {
    HWND choice = WaitForFailureChoice(nullptr, 30000);
    ASSERT_TRUE(choice);
    // The cut copy of the second file is on disk once its size stops growing.
    uint64_t last = ~uint64_t{0};
    for (int i = 0; i < 100; ++i) {
      const uint64_t size = win32::EntrySize(folder + ahead).value_or(0);
      if (size > 0 && size == last) break;
      last = size;
      ::Sleep(100);
    }
    aheadBytesAtStop = last;
    Click(choice, kStopButton);
  });
  EXPECT_EQ(result, transfer::ResultStopped);
  EXPECT_GT(aheadBytesAtStop, 0u) << "the second file was not fetched ahead";
  EXPECT_LT(aheadBytesAtStop, ResumeBody().size()) << "the second file was not cut";
  EXPECT_EQ(::GetFileAttributesA((folder + ahead).c_str()), INVALID_FILE_ATTRIBUTES)
      << "a cut file fetched ahead stayed";
  EXPECT_EQ(::GetFileAttributesA((folder + failing).c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- Mode 3: connecting

// Files the catalogue does not list (patches) come with a size and a check
// of their own; the caller can do without them, so one that is refused or
// not served is left out for it after its one attempt (a refusal ends the
// attempts, the fetch ahead counting as one), never asked about, and the
// step goes on.
TEST_F(DownloadTest, FilesWithAListingOfTheirOwnAreCheckedByItAndLeftOutWhenRefused) {
  const std::string body = Pattern(5000, 'p');
  LoopbackServer server([&](const std::string& path, int) {
    if (path == "/patches/missing.pat") return Answer(404, Pattern(6000, 'e'));
    if (path == "/patches/long.pat") return Answer(200, body + body);
    return Answer(200, body);
  });
  Catalogue({{"c\\listed.bin", body}});
  session = Connected(server.Address());
  std::mutex lock;
  std::map<std::string, int> checks;
  auto own = std::make_shared<transfer::OwnListings>();
  for (const char* name : {"good", "refused", "missing", "long"}) {
    (*own)[std::string("patches\\") + name + ".pat"] = transfer::OwnListing{
        body.size(), [&](const std::string& where, const std::string& relativePath) {
          std::lock_guard<std::mutex> guard(lock);
          ++checks[relativePath];
          const bool passes =
              ReadFileBytes(where + relativePath) == body && relativePath != "patches\\refused.pat";
          return passes ? std::string() : std::string("the test's reason");
        }};
  }
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "fetched ahead" : "alone");
    checks.clear();
    const TextList entries = {"patches\\good.pat", "patches\\refused.pat", "c\\listed.bin",
                              "patches\\missing.pat", "patches\\long.pat"};
    const size_t requestsBefore = server.Paths().size();
    TextList leftOut;
    std::vector<TextList> steps;
    if (ahead) steps.push_back(entries);
    else
      for (const std::string& entry : entries) steps.push_back({entry});
    for (TextList queue : steps) {
      EXPECT_EQ(Run(queue, nullptr, 1000000, nullptr, own, &leftOut), transfer::ResultDone);
      EXPECT_TRUE(queue.empty());
    }
    std::map<std::string, int> requests;
    const std::vector<std::string> paths = server.Paths();
    for (size_t i = requestsBefore; i < paths.size(); ++i) ++requests[paths[i]];
    // An error page, or a body past its size, fetched ahead gets one try of
    // the worker's own: only a refusal by the check is final at once.
    const int retried = ahead ? 2 : 1;
    EXPECT_EQ(requests, (std::map<std::string, int>{{"/patches/good.pat", 1},
                                                    {"/patches/refused.pat", 1},
                                                    {"/c/listed.bin", 1},
                                                    {"/patches/missing.pat", retried},
                                                    {"/patches/long.pat", retried}}));
    EXPECT_EQ(leftOut, (TextList{"patches\\refused.pat", "patches\\missing.pat", "patches\\long.pat"}));
    EXPECT_EQ(checks["patches\\good.pat"], 1);
    EXPECT_EQ(checks["patches\\refused.pat"], 1) << "a refused patch is not fetched again";
    EXPECT_EQ(checks.count("c\\listed.bin"), 0u) << "the catalogue's files are the CRC's";
    EXPECT_TRUE(ReadFileBytes(folder + "patches\\good.pat") == body);
    EXPECT_TRUE(win32::HeldDownloads().IsHeld(folder + "patches\\good.pat"));
    EXPECT_TRUE(ReadFileBytes(folder + "c\\listed.bin") == body);
    for (const char* gone : {"patches\\refused.pat", "patches\\missing.pat", "patches\\long.pat"})
      EXPECT_EQ(::GetFileAttributesA((folder + gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
    win32::HeldDownloads().ReleaseAll();
    for (const std::string& entry : entries) ::DeleteFileA((folder + entry).c_str());
  }
}

TEST_F(WorkersTest, ConnectingHandsTheSessionToTheCaller) {
  auto session = std::make_unique<ServerSession>();
  session->SetServerName(testing_support::ServerAddress("nginx"));
  ProgressDialog dialog("Connecting", "Connect", nullptr, session.get());
  EXPECT_EQ(ShowDriven(dialog, nullptr), transfer::ResultDone);
  EXPECT_EQ(dialog.connectedSession, session.get());
  EXPECT_TRUE(session->GetConnection());
  EXPECT_EQ(session->StatusWindow(), nullptr) << "no status texts for a dialog that has ended";
}

TEST_F(WorkersTest, AFailedConnectionLetsTheUserChoose) {
  struct Case {
    const char* name;
    std::function<void(HWND)> answer;
    INT_PTR result;
    bool stillOpen;
  } cases[] = {
      {"retry", [](HWND w) { Click(w, kRetryButton); }, transfer::ResultRetryConnect, true},
      {"give up", [](HWND w) { Click(w, kStopButton); }, transfer::ResultFailed, false},
      {"cancel", [](HWND w) { ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0); },
       transfer::ResultCancelled, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = std::make_unique<ServerSession>();
    session->SetServerName("not a server name");
    ProgressDialog dialog("Connecting", "Connect", nullptr, session.get());
    HWND owner = reinterpret_cast<HWND>(1);
    bool centred = false;
    INT_PTR result = ShowDriven(dialog, [&] {
      HWND choice = WaitForFailureChoice();
      ASSERT_TRUE(choice);
      owner = ::GetWindow(choice, GW_OWNER);
      HWND w = WaitForProgressDialog();
      centred = (::GetWindowLongPtrA(::GetDlgItem(w, IDC_PROGRESS_STATUS), GWL_STYLE) & SS_CENTER) &&
                (::GetWindowLongPtrA(::GetDlgItem(w, IDC_PROGRESS_ANIMATION), GWL_STYLE) & ACS_CENTER);
      if (first) {
        ::SetWindowPos(choice, nullptr, 20, 760, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::Sleep(200);
        SaveWindowPng(w, ScreenshotPath("mode3-connect-server"));
      }
      c.answer(choice);
    });
    first = false;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(owner, nullptr) << "the question has no owner in this mode";
    EXPECT_TRUE(centred);
    EXPECT_EQ(session->IsOpen(), c.stillOpen);
  }
}

TEST_F(WorkersTest, AConfirmedCancelWhileTheWorkerAsksEndsBoth) {
  auto session = std::make_unique<ServerSession>();
  session->SetServerName("not a server name");
  ProgressDialog dialog("Connecting", "Connect", nullptr, session.get());
  HWND choice = nullptr;
  INT_PTR result = ShowDriven(dialog, [&] {
    choice = WaitForFailureChoice();
    ASSERT_TRUE(choice);
    HWND w = WaitForProgressDialog();
    Click(w, IDC_PROGRESS_CANCEL);
    HWND confirm = WaitForPrompt();
    ASSERT_TRUE(confirm);
    Click(confirm, IDOK);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(dialog.WorkerRunning());
  EXPECT_FALSE(::IsWindow(choice)) << "the worker's question was closed with the stop";
  EXPECT_TRUE(session->IsOpen()) << "a stopped worker changes nothing more";
}

}  // namespace
