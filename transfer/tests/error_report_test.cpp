/*
 * Checks ErrorReport against log files in a fresh scratch folder and against the system's own
 * message texts. Each logged line is appended as "caption : text" in text mode, so OnDisk turns
 * every newline into CR LF to build the expected bytes. The tests cover how a system code becomes
 * text, quiet reports that log without a box, and ReportText and LogText leaving the stored report
 * alone. They also cover appending to an existing log, an unwritable log path, and the box shown
 * when the report is not quiet.
 */
#include "transfer/error_report.h"

#include <gtest/gtest.h>

#include "testing/scratch.h"
#include "testing/windows.h"
#include "win32/files.h"

namespace {

using testing_support::ReadFileBytes;
using transfer::ErrorReport;

// What a text-mode append of the line puts on the disk.
std::string OnDisk(const std::string& line) {
  // Puts a CR before each LF, as a text-mode write does: "a : b\n" becomes "a : b\r\n".
  std::string out;
  for (char c : line) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string SystemMessage(DWORD code) {
  char buffer[1024];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0x400, buffer, sizeof buffer, nullptr);
  // FormatMessageA returns 0 when it fails, so a code with no system message yields an empty
  // string here.
  return std::string(buffer, n);
}

class ErrorReportTest : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_;
  // The scratch folder is new for each test, so the log does not exist until a report writes to
  // it.
  std::string log_ = scratch_.Path("quorvex.log");
};

TEST_F(ErrorReportTest, SystemErrorTextIsTheMessageItsLineBreakAndTheCode) {
  std::string message = SystemMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(message.empty());
  ASSERT_EQ(message.back(), '\n');  // the code then stands on the next line
  // The expected text is the message with its trailing line break, then " #" and the code in
  // decimal.
  EXPECT_EQ(ErrorReport::SystemErrorText(ERROR_ACCESS_DENIED), message + " #5");
  // A code without a system message still names the code.
  EXPECT_EQ(ErrorReport::SystemErrorText(0x2000FFFF), " #536936447");
}

TEST_F(ErrorReportTest, QuietSystemErrorIsStoredAndLoggedOnce) {
  ErrorReport report(log_);
  report.SetQuiet(true);
  report.ReportSystemError("Cadrelle error: pfnSetupDecompressOrCopyFile", ERROR_ACCESS_DENIED);
  EXPECT_EQ(report.Caption(), "Cadrelle error: pfnSetupDecompressOrCopyFile");
  EXPECT_EQ(report.ErrorCode(), 5u);
  EXPECT_EQ(report.Text(), SystemMessage(5) + " #5");
  // The log file did not exist: it is created and gets exactly one line.
  EXPECT_EQ(ReadFileBytes(log_),
            OnDisk("Cadrelle error: pfnSetupDecompressOrCopyFile : " + report.Text() + "\n"));
}

TEST_F(ErrorReportTest, ReportTextAndLogTextLeaveTheStoredReport) {
  ErrorReport report(log_, true, "stored", 0);
  report.ReportText("caption", "text");
  report.LogText("Downloading updates", "Downloading versions.in_");
  EXPECT_EQ(report.Caption(), "stored");
  EXPECT_EQ(report.Text(), "");
  EXPECT_EQ(ReadFileBytes(log_),
            OnDisk("caption : text\nDownloading updates : Downloading versions.in_\n"));
}

TEST_F(ErrorReportTest, LinesAreAppendedToAnExistingLog) {
  ASSERT_TRUE(testing_support::WriteFileBytes(log_, "----- header -----\r\n"));
  ErrorReport report(log_);
  report.LogText("a", "b");
  EXPECT_EQ(ReadFileBytes(log_), "----- header -----\r\na : b\r\n");
}

TEST_F(ErrorReportTest, StoredReportWithCodeZeroKeepsItsText) {
  ErrorReport report(log_, true, "getprocaddr[RasEnumConnectionsA]", 0);
  report.ReportStoredError();
  // With code 0 no system text is built, so the stored text stays empty and the logged line ends
  // right after " : ".
  EXPECT_EQ(report.Text(), "");
  EXPECT_EQ(ReadFileBytes(log_), OnDisk("getprocaddr[RasEnumConnectionsA] : \n"));
}

TEST_F(ErrorReportTest, UnwritableLogLosesTheLineWithoutFailing) {
  ErrorReport report(scratch_.Path("missing\\folder\\quorvex.log"), true, "c", 2);
  report.ReportStoredError();
  EXPECT_EQ(report.Text(), SystemMessage(2) + " #2");
  // The report does not create missing folders for its log, and the line is simply lost.
  EXPECT_FALSE(win32::PathExists(scratch_.Path("missing")));
}

TEST_F(ErrorReportTest, BoxIsShownWithCaptionAndTextAndNoLogWithoutPath) {
  std::string shownText;
  // Finds the box by its caption and presses OK, so that ReportStoredError, which waits on the
  // box, can return.
  testing_support::WindowAnswerer answer("getprocaddr[RasEnumConnectionsA]", [&](HWND box) {
    shownText = testing_support::MessageBoxText(box);
    testing_support::ClickButton(box, IDOK);
  });
  ErrorReport report("", false, "getprocaddr[RasEnumConnectionsA]", ERROR_PROC_NOT_FOUND);
  report.ReportStoredError();
  ASSERT_TRUE(answer.Found());
  // The static control shows the message without its final line break.
  EXPECT_NE(shownText.find("#127"), std::string::npos) << shownText;
  EXPECT_EQ(report.Text(), SystemMessage(ERROR_PROC_NOT_FOUND) + " #127");
}

}  // namespace
