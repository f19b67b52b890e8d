// The dial-up hang-up offer with a remote-access library of ours
// (testing/doubles/rasapi32) that lists the connections named in
// QV_RAS_CONNECTIONS and writes every call to the file QV_RAS_LOG. The
// program runs three ways (see CMakeLists.txt): beside the full library, beside
// one without RasEnumConnectionsA, and with the library switched off.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "testing/english_resources.h"

#include <string>

#include "resources/ids.h"
#include "testing/scratch.h"
#include "testing/windows.h"
#include "transfer/dial_up.h"
#include "transfer/error_report.h"
#include "transfer/server_session.h"
#include "win32/app.h"
#include "win32/dialog.h"
#include "win32/resources.h"

namespace {

using testing_support::ClickButton;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WindowAnswerer;

// This is the waiting time given to each WindowAnswerer whose question should never appear. Those
// tests wait only this long before checking Found().
constexpr DWORD kNoQuestionWaitMs = 1500;

// One fixture serves all three runs. The library path and resources are set once per suite. Each
// test gets a fresh scratch folder for the double's log and starts with no connection list.
class DialUpEnvironment : public ::testing::Test {
 protected:
  // This is done once before any test, so every OfferHangUp and Disconnect below reaches the
  // double named by its full path.
  static void SetUpTestSuite() {
    // The stand-in beside this program, named by its path: the client loads
    // the system folder's library, never one found by name.
    transfer::SetRemoteAccessLibrary(win32::ProgramFolder() + "\\rasapi32.dll");
    // The optional lets TearDownTestSuite release the resources, with library_ mirroring their
    // handle. If they fail to load, the ASSERT stops setup, since every title lookup needs them.
    resources_.emplace();
    library_ = resources_->get();
    ASSERT_TRUE(library_) << "the English resource library is missing";
  }
  static void TearDownTestSuite() {
    resources_.reset();
    library_ = nullptr;
  }
  // Deleting QV_RAS_CONNECTIONS makes the double list no connections until a test calls
  // Connections.
  void SetUp() override {
    ::SetEnvironmentVariableA("QV_RAS_LOG", LogPath().c_str());
    ::SetEnvironmentVariableA("QV_RAS_CONNECTIONS", nullptr);
  }
  // Both variables are cleared so no later test or suite inherits this test's log path or list.
  void TearDown() override {
    ::SetEnvironmentVariableA("QV_RAS_LOG", nullptr);
    ::SetEnvironmentVariableA("QV_RAS_CONNECTIONS", nullptr);
  }
  std::string LogPath() const { return scratch.Path("ras.log"); }
  std::string Log() const { return ReadFileBytes(LogPath()); }
  static void Connections(const char* list) { ::SetEnvironmentVariableA("QV_RAS_CONNECTIONS", list); }
  static std::string Title() { return win32::LoadResString(IDS_HANGUP_TITLE); }

  ScratchFolder scratch;
  static HMODULE library_;
  static inline std::optional<testing_support::EnglishResources> resources_;
};
HMODULE DialUpEnvironment::library_ = nullptr;

// ---- beside the full test library

class DialUpTest : public DialUpEnvironment {};

// One "enum" line means one enumeration call. Its 8240 bytes is 20 times 412, the twenty-entry
// table that the twenty-connection test fills.
TEST_F(DialUpTest, NoConnectionNoQuestion) {
  WindowAnswerer question(Title(), [](HWND w) { ClickButton(w, IDOK); }, kNoQuestionWaitMs);
  transfer::OfferHangUp();
  EXPECT_FALSE(question.Found());
  EXPECT_EQ(Log(), "enum size=412 bytes=8240\n");
}

// Hang-ups follow the enumerated order, 202 before 101, not a sorted one.
TEST_F(DialUpTest, TwoConnectionsConfirmedAreBothHungUpInListOrder) {
  Connections("202,101");
  std::string shownText;
  WindowAnswerer question(Title(), [&](HWND w) {
    shownText = win32::WindowText(::GetDlgItem(w, IDC_PROMPT_TEXT));
    ClickButton(w, IDOK);
  });
  transfer::OfferHangUp();
  EXPECT_TRUE(question.Found());
  EXPECT_EQ(shownText, win32::LoadResString(IDS_HANGUP_TEXT));
  EXPECT_EQ(Log(), "enum size=412 bytes=8240\nhangup 202\nhangup 101\n");
}

TEST_F(DialUpTest, DeclinedHangsUpNothing) {
  Connections("7,8,9");
  WindowAnswerer question(Title(), [](HWND w) { ClickButton(w, IDCANCEL); });
  transfer::OfferHangUp();
  EXPECT_TRUE(question.Found());
  EXPECT_EQ(Log(), "enum size=412 bytes=8240\n");
}

// Twenty entries fit the 8240-byte table exactly, so one enumeration lists them all and each is
// hung up.
TEST_F(DialUpTest, TwentyConnectionsFillTheTableExactly) {
  std::string list, expected = "enum size=412 bytes=8240\n";
  for (int i = 1; i <= 20; ++i) {
    list += (i > 1 ? "," : "") + std::to_string(1000 + i);
    expected += "hangup " + std::to_string(1000 + i) + "\n";
  }
  Connections(list.c_str());
  WindowAnswerer question(Title(), [](HWND w) { ClickButton(w, IDOK); });
  transfer::OfferHangUp();
  EXPECT_TRUE(question.Found());
  EXPECT_EQ(Log(), expected);
}

// Twenty-one connections, or the double's "overflow" list, do not fit. This gives no question and
// no hang-up, the same as no connections. The log is deleted on each pass so each iteration checks
// only its own calls.
TEST_F(DialUpTest, MoreConnectionsThanTheTableHoldsCountAsNone) {
  for (const char* list : {"overflow", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21"}) {
    SCOPED_TRACE(list);
    ::DeleteFileA(LogPath().c_str());
    Connections(list);
    WindowAnswerer question(Title(), [](HWND w) { ClickButton(w, IDOK); }, kNoQuestionWaitMs);
    transfer::OfferHangUp();
    EXPECT_FALSE(question.Found());
    EXPECT_EQ(Log(), "enum size=412 bytes=8240\n");
  }
}

// In the first block, Disconnect(true) after Disconnect(false) also leaves the log empty, since a
// session already disconnected makes no offer. On the second session, the repeated
// Disconnect(true) adds nothing: one enum and one hangup in all.
TEST_F(DialUpTest, DisconnectOffersTheHangUpOnlyWhenAskedAndOnlyOnce) {
  Connections("31");
  {
    transfer::ServerSession session;
    session.Disconnect(false);
    session.Disconnect(true);
  }
  EXPECT_EQ(Log(), "") << "Disconnect(false) listed the connections";

  WindowAnswerer question(Title(), [](HWND w) { ClickButton(w, IDOK); });
  transfer::ServerSession session;
  session.Disconnect(true);
  EXPECT_TRUE(question.Found());
  session.Disconnect(true);
  EXPECT_EQ(Log(), "enum size=412 bytes=8240\nhangup 31\n");
}

// ---- beside a library without RasEnumConnectionsA

class DialUpMissingEnumTest : public DialUpEnvironment {};

// Without RasEnumConnectionsA the lookup fails. A message box titled with the function's name
// appears, showing ErrorReport::SystemErrorText for ERROR_PROC_NOT_FOUND, which ends in " #127".
// No call reaches the double, so its log stays empty.
TEST_F(DialUpMissingEnumTest, MissingEntryPointIsReportedAndNothingElseHappens) {
  Connections("5");
  std::string text;
  WindowAnswerer box("getprocaddr[RasEnumConnectionsA]", [&](HWND w) {
    text = testing_support::MessageBoxText(w);
    ClickButton(w, IDOK);
  });
  transfer::OfferHangUp();
  ASSERT_TRUE(box.Found());
  // The system's text for ERROR_PROC_NOT_FOUND, then " #127".
  EXPECT_EQ(text, transfer::ErrorReport::SystemErrorText(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(text.find(" #127"), std::string::npos) << text;
  EXPECT_EQ(Log(), "");
}

// ---- without any remote-access library

class DialUpNoLibraryTest : public DialUpEnvironment {};

// The failed LoadLibraryA confirms this run has no rasapi32. Disconnect(true) still closes the
// session, but asks nothing and logs nothing.
TEST_F(DialUpNoLibraryTest, DisconnectWithHangUpBehavesLikeWithout) {
  win32::Module library(::LoadLibraryA("rasapi32.dll"));
  ASSERT_FALSE(library) << "this run needs rasapi32 switched off";
  Connections("5");
  WindowAnswerer question(Title(), [](HWND w) { ClickButton(w, IDOK); }, kNoQuestionWaitMs);
  transfer::ServerSession session;
  session.Disconnect(true);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_FALSE(question.Found());
  EXPECT_EQ(Log(), "");
}

}  // namespace
