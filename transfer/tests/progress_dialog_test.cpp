// The progress dialog shown for real on the test display: its look per mode,
// its bar, counter and status texts driven by the message protocol, the
// schedule-update worker (which cannot be cancelled) and the copy worker
// with read-only targets, missing sources, unsafe names and a full disk.
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/text_list.h"
#include "env/run_environment.h"
#include "resources/ids.h"
#include "testing/scratch.h"
#include "transfer/progress_dialog.h"
#include "transfer/progress_messages.h"
#include "transfer/tests/progress_runner.h"
#include "transfer/tests/progress_test_support.h"
#include "transfer/workers/worker_prompts.h"
#include "win32/tests/dialog_driver.h"
#include "win32/files.h"
#include "win32/message_box.h"
#include "win32/posted_payload.h"
#include "win32/resources.h"

namespace {

using catalogue::TextList;
using dialog_testing::Driver;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;
using transfer::ProgressDialog;
using namespace transfer_testing;

class ProgressDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglishResources(); }
  ScratchFolder scratch;
};

LONG_PTR StyleOf(HWND dialog, int id) { return ::GetWindowLongPtrA(::GetDlgItem(dialog, id), GWL_STYLE); }
bool Visible(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }
int BarUpper(HWND dialog) {
  return static_cast<int>(::SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE, 0));
}
void WaitForStatus(HWND dialog, const std::string& text) {
  Driver::WaitFor([&] { return ControlText(dialog, IDC_PROGRESS_STATUS) == text; }, 5000);
}
// Lets the dialog handle what was posted to it so far. A sent message would
// overtake what is queued, so a file name is posted behind it and awaited;
// returns that name.
std::string Flush(HWND dialog) {
  static int count = 0;
  const std::string marker = "flushed " + std::to_string(++count);
  win32::PostPayload(dialog, transfer::WMU_STATUS_TEXT, transfer::kFileNameText,
                     std::make_unique<std::string>(marker));
  WaitForStatus(dialog, marker);
  return marker;
}
void Settle(HWND dialog) { Flush(dialog); }
// The bar and the counter follow the meter at most every few tens of
// milliseconds: waits until they show `position` and `counter`.
void WaitForBar(HWND dialog, int position, const std::string& counter) {
  Driver::WaitFor(
      [&] {
        return BarPosition(dialog) == position &&
               ControlText(dialog, IDC_PROGRESS_COUNTER) == counter;
      },
      5000);
}

// A directory map that the schedule worker reads through a pipe: it waits
// for the map until the test writes it, so the test sees the step running.
class HeldMap {
 public:
  HeldMap() {
    HANDLE read = nullptr;
    ::CreatePipe(&read, &write_, nullptr, 0);
    file_ = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(read), _O_RDONLY | _O_BINARY), "rb");
  }
  ~HeldMap() {
    Release("");
    if (file_) std::fclose(file_);
  }
  std::FILE* File() const { return file_; }
  // Hands the map over; the worker then runs to its end.
  void Release(const std::string& text) {
    if (!write_) return;
    DWORD written = 0;
    if (!text.empty()) ::WriteFile(write_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(write_);
    write_ = nullptr;
  }

 private:
  HANDLE write_ = nullptr;
  std::FILE* file_ = nullptr;
};

// ---- Mode 4: the schedule step

TEST_F(ProgressDialogTest, ScheduleStepShowsNoBarNorCancelIgnoresEscapeAndBuildsTheList) {
  const std::string target = scratch.Path("target");
  const std::string catalogueFile = scratch.Path("versions.ini");
  ASSERT_TRUE(WriteFileBytes(catalogueFile,
                             "[A]\r\nA\\a1=1;1;1;1\r\nA\\a2=1;1;1;1\r\n[B]\r\nB\\b1=1;1;1;1\r\n"));
  std::FILE* catalogue = std::fopen(catalogueFile.c_str(), "rb");
  ASSERT_TRUE(catalogue);
  HeldMap map;
  env::RunEnvironment environment;
  environment.SetLanguage("ENGLISH");
  environment.SetOsKind(env::NtAfter4);
  TextList copyList;
  ProgressDialog dialog("Preparing the files", "Schedule step", nullptr, &environment, target,
                        copyList, catalogue, map.File());
  bool barShown = true, cancelShown = true, centred = false, stillOpen = false, confirmation = true;
  std::string status, title;
  INT_PTR result = ShowDriven(dialog, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    barShown = Visible(w, IDC_PROGRESS_BAR);
    cancelShown = Visible(w, IDC_PROGRESS_CANCEL);
    centred = (StyleOf(w, IDC_PROGRESS_ANIMATION) & ACS_CENTER) != 0;
    status = ControlText(w, IDC_PROGRESS_STATUS);
    char text[128] = {};
    ::GetWindowTextA(w, text, sizeof text);
    title = text;
    SaveWindowPng(w, ScreenshotPath("mode4-schedule-update"));
    // Escape, the close box and the (hidden) Cancel button: none stops the step.
    PressEscape(w);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    Click(w, IDC_PROGRESS_CANCEL);
    Settle(w);
    confirmation = WaitForProcessDialog(IDC_PROMPT_ICON, nullptr, 500) != nullptr;
    stillOpen = ::IsWindowVisible(w) != FALSE;
    map.Release("[ScheduleUpdate]\r\nA\r\nB\r\n");
  });
  std::fclose(catalogue);
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_FALSE(barShown);
  EXPECT_FALSE(cancelShown);
  EXPECT_TRUE(centred);
  EXPECT_EQ(status, "Preparing the files");
  EXPECT_EQ(title, "Schedule step");
  EXPECT_FALSE(confirmation) << "no confirmation may be asked in this step";
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(copyList, (TextList{"B\\b1", "A\\a2", "A\\a1", "directories.ini", "versions.ini"}));
  EXPECT_TRUE(::GetFileAttributesA((target + "\\A").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(::GetFileAttributesA((target + "\\B").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- The message protocol, on a dialog held open by the schedule step

// A schedule-step dialog that waits on its map until the test releases it:
// the ground for driving the bar and the status texts by messages.
struct HeldDialog {
  explicit HeldDialog(ScratchFolder& scratch, const char* statusText = "")
      : none(std::fopen(scratch.Path("empty.ini").c_str(), "wb+"), &std::fclose),
        dialog(statusText, "", nullptr, &environment, scratch.Path("t"), copyList, none.get(),
               map.File()) {}
  HeldMap map;
  env::RunEnvironment environment;
  TextList copyList;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> none;
  ProgressDialog dialog;
};

struct ProgressStep {
  WPARAM amount;
  LPARAM kind;
  int position;
  const char* counter;
};

TEST_F(ProgressDialogTest, ProgressMessagesMoveTheBarAndTheCounter) {
  HeldDialog held(scratch);
  ProgressDialog& dialog = held.dialog;
  dialog.range = 100000;
  const ProgressStep steps[] = {
      {0, 0, 0, "0 / 97 KB"},         {30000, -1, 30000, "29 / 97 KB"},
      {0, 0, 30000, "29 / 97 KB"},    {20000, -1, 50000, "48 / 97 KB"},
      {0, 1, 30000, "29 / 97 KB"},    {90000, -1, 100000, "97 / 97 KB"},
  };
  std::vector<int> positions;
  std::vector<std::string> counters;
  int upper = -1;
  INT_PTR result = ShowDriven(dialog, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    upper = BarUpper(w);
    for (const ProgressStep& step : steps) {
      ::PostMessageA(w, transfer::WMU_PROGRESS, step.amount, step.kind);
      WaitForBar(w, step.position, step.counter);
      positions.push_back(BarPosition(w));
      counters.push_back(ControlText(w, IDC_PROGRESS_COUNTER));
    }
    held.map.Release("");
  });
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_EQ(upper, 100000);
  ASSERT_EQ(positions.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(positions[i], steps[i].position) << "step " << i;
    EXPECT_EQ(counters[i], steps[i].counter) << "step " << i;
  }
}

// A download posts a message per chunk read, and the window shows them only
// now and then: the last state of a burst is shown all the same.
TEST_F(ProgressDialogTest, ABurstOfProgressEndsShowingItsLastState) {
  HeldDialog held(scratch);
  ProgressDialog& dialog = held.dialog;
  dialog.range = 4000 * 1024;
  int position = -1;
  std::string counter;
  ShowDriven(dialog, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    for (int i = 0; i < 3000; ++i) ::PostMessageA(w, transfer::WMU_PROGRESS, 1024, -1);
    WaitForBar(w, 3000 * 1024, "3000 / 4000 KB");
    position = BarPosition(w);
    counter = ControlText(w, IDC_PROGRESS_COUNTER);
    held.map.Release("");
  });
  EXPECT_EQ(position, 3000 * 1024);
  EXPECT_EQ(counter, "3000 / 4000 KB");
}

TEST_F(ProgressDialogTest, TotalsBeyondTwoGigabytesAreScaledOnTheBar) {
  HeldDialog held(scratch);
  ProgressDialog& dialog = held.dialog;
  dialog.range = 6ull << 30;  // 6 GB
  int upper = 0, position = 0;
  std::string counter;
  ShowDriven(dialog, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    for (int i = 0; i < 3; ++i) ::PostMessageA(w, transfer::WMU_PROGRESS, 1u << 30, -1);  // 3 GB
    WaitForBar(w, BarUpper(w) / 2, "3145728 / 6291456 KB");
    upper = BarUpper(w);
    position = BarPosition(w);
    counter = ControlText(w, IDC_PROGRESS_COUNTER);
    held.map.Release("");
  });
  EXPECT_GT(upper, 0);
  EXPECT_EQ(position, upper / 2);
  EXPECT_EQ(counter, "3145728 / 6291456 KB");
}

TEST_F(ProgressDialogTest, StatusTextsByKind) {
  HeldDialog held(scratch, "first");
  ProgressDialog& dialog = held.dialog;
  std::vector<std::string> seen;
  std::string marker;
  ShowDriven(dialog, [&] {
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    const char* resolving = "Resolving the name";
    ::SendMessageA(w, transfer::WMU_STATUS_TEXT, transfer::kSessionStatusText,
                   reinterpret_cast<LPARAM>(resolving));
    seen.push_back(ControlText(w, IDC_PROGRESS_STATUS));
    win32::PostPayload(w, transfer::WMU_STATUS_TEXT, transfer::kFileNameText,
                       std::make_unique<std::string>("versions.ini"));
    WaitForStatus(w, "versions.ini");
    seen.push_back(ControlText(w, IDC_PROGRESS_STATUS));
    ::PostMessageA(w, transfer::WMU_STATUS_TEXT, transfer::kFileNamesFollow, 0);
    marker = Flush(w);
    const char* sending = "Sending the request";
    ::SendMessageA(w, transfer::WMU_STATUS_TEXT, transfer::kSessionStatusText,
                   reinterpret_cast<LPARAM>(sending));
    seen.push_back(ControlText(w, IDC_PROGRESS_STATUS));
    win32::PostPayload(w, transfer::WMU_STATUS_TEXT, transfer::kFileNameText,
                       std::make_unique<std::string>("Install\\a.ex_"));
    WaitForStatus(w, "Install\\a.ex_");
    seen.push_back(ControlText(w, IDC_PROGRESS_STATUS));
    held.map.Release("");
  });
  // Once file names follow, a session text no longer replaces them.
  EXPECT_EQ(seen, (std::vector<std::string>{"Resolving the name", "versions.ini", marker,
                                            "Install\\a.ex_"}));
  EXPECT_EQ(win32::PendingPayloads(nullptr), 0u);
}

// ---- Mode 5: copying

class CopyFilesTest : public ProgressDialogTest {
 protected:
  void SetUp() override {
    source = scratch.Path("source");
    target = scratch.Path("target");
    ::CreateDirectoryA(source.c_str(), nullptr);
    ::CreateDirectoryA(target.c_str(), nullptr);
  }
  void Source(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteFileBytes(source + "\\" + name, bytes));
  }
  std::string source, target;
};

TEST_F(CopyFilesTest, ReadOnlyTargetsAreReplacedAndLeftWritable) {
  Source("a.txt", "new a");
  Source("b.txt", "new b");
  ASSERT_TRUE(WriteFileBytes(target + "\\a.txt", "old a"));
  ASSERT_TRUE(::SetFileAttributesA((target + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ProgressDialog dialog("Copying", "Copy", nullptr, target, source + "\\setup.exe",
                        TextList{"a.txt", "b.txt"});
  dialog.range = 2;
  EXPECT_EQ(ShowDriven(dialog, nullptr), transfer::ResultDone);
  EXPECT_EQ(ReadFileBytes(target + "\\a.txt"), "new a");
  EXPECT_EQ(ReadFileBytes(target + "\\b.txt"), "new b");
  EXPECT_EQ(::GetFileAttributesA((target + "\\a.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(CopyFilesTest, AMissingSourceIsShownWithTheSystemsTextAndEndsTheCopy) {
  Source("a.txt", "a");
  Source("c.txt", "c");
  ProgressDialog dialog("Copying", "Copy", nullptr, target, source + "\\",
                        TextList{"a.txt", "missing.txt", "c.txt"});
  dialog.range = 3;
  std::string text, caption, status;
  int position = -1;
  INT_PTR result = ShowDriven(dialog, [&] {
    HWND box = WaitForProcessMessageBox();
    ASSERT_TRUE(box);
    text = ControlText(box, 0xFFFF);
    char title[256] = {};
    ::GetWindowTextA(box, title, sizeof title);
    caption = title;
    HWND w = WaitForProgressDialog();
    ASSERT_TRUE(w);
    position = SettledBarPosition(w);
    status = ControlText(w, IDC_PROGRESS_STATUS);
    ::SetWindowPos(box, nullptr, 20, 880, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::Sleep(200);
    SaveWindowPng(w, ScreenshotPath("mode5-copy-files"));
    Click(box, IDOK);
  });
  EXPECT_EQ(result, transfer::ResultCancelled);
  std::string expected = win32::SystemMessage(ERROR_FILE_NOT_FOUND);
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(caption, win32::LoadResString(IDS_ERROR_CAPTION));
  EXPECT_EQ(position, 2) << "the bar shows the file being copied";
  EXPECT_EQ(status, source + "\\missing.txt");
  EXPECT_EQ(ReadFileBytes(target + "\\a.txt"), "a") << "earlier files stay copied";
  EXPECT_FALSE(testing_support::ReadFileBytes(target + "\\c.txt").size());
  EXPECT_EQ(::GetFileAttributesA((target + "\\c.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CopyFilesTest, AnEmptyListIsDoneAtOnce) {
  ProgressDialog dialog("Copying", "Copy", nullptr, target, source + "\\", TextList{});
  dialog.range = 0;
  DWORD started = ::GetTickCount();
  EXPECT_EQ(ShowDriven(dialog, nullptr), transfer::ResultDone);
  EXPECT_LT(::GetTickCount() - started, 5000u);
}

TEST_F(CopyFilesTest, AnUnsafeNameIsRefusedAndNothingIsWrittenOutside) {
  Source("a.txt", "a");
  ProgressDialog dialog("Copying", "Copy", nullptr, target, source + "\\",
                        TextList{"..\\escaped.txt", "a.txt"});
  dialog.range = 2;
  bool boxShown = false;
  INT_PTR result = ShowDriven(dialog, [&] {
    HWND box = WaitForProcessMessageBox();
    boxShown = box != nullptr;
    if (box) Click(box, IDOK);
  });
  EXPECT_EQ(result, transfer::ResultCancelled);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(::GetFileAttributesA(scratch.Path("escaped.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The disk is really full: the target is a link to /dev/full (made by the
// test fixture), so the system's own write fails with ERROR_DISK_FULL.
std::string FullDiskLinks() {
  const char* build = std::getenv("QV_BUILD");
  return testing_support::WinePath(build ? build : ".") + "\\transfer-diskfull\\links";
}

// Retry at a full disk copies the same file again: going on with the next
// name would leave the file out and still end the step as done. The link
// to /dev/full stays (Wine will not delete a device), so every retry meets
// the full disk again until the user cancels.
TEST_F(CopyFilesTest, AFullDiskLetsTheUserRetryTheFileOrCancel) {
  const std::string links = FullDiskLinks();
  // The system itself says the disk is full.
  HANDLE probe = ::CreateFileA((links + "\\full-1").c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE) << "the disk-full fixture did not run";
  DWORD written = 0;
  EXPECT_FALSE(::WriteFile(probe, "x", 1, &written, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  ::CloseHandle(probe);

  // The copy source lives beside the links, copied under the link names.
  const std::string sourceFolder = scratch.Path("src");
  ::CreateDirectoryA(sourceFolder.c_str(), nullptr);
  for (const char* name : {"full-1", "full-2", "after.txt"})
    ASSERT_TRUE(WriteFileBytes(sourceFolder + "\\" + name, std::string("content of ") + name));
  struct Case {
    const char* name;
    std::vector<int> answers;
  } cases[] = {{"retry twice, then cancel", {IDOK, IDOK, IDCANCEL}},
               {"cancel at once", {IDCANCEL}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::DeleteFileA((links + "\\after.txt").c_str());
    ProgressDialog dialog("Copying", "Copy", nullptr, links, sourceFolder + "\\",
                          TextList{"full-1", "full-2", "after.txt"});
    dialog.range = 3;
    std::vector<std::string> shownFiles;
    std::string text, title;
    INT_PTR result = ShowDriven(dialog, [&] {
      HWND last = nullptr;
      for (int answer : c.answers) {
        HWND prompt = WaitForProcessDialog(IDC_PROMPT_ICON, last, 10000);
        if (!prompt) return;
        shownFiles.push_back(ControlText(WaitForProgressDialog(), IDC_PROGRESS_STATUS));
        text = ControlText(prompt, IDC_PROMPT_TEXT);
        char t[256] = {};
        ::GetWindowTextA(prompt, t, sizeof t);
        title = t;
        EXPECT_EQ(::GetWindow(prompt, GW_OWNER), WaitForProgressDialog()) << "owned by the dialog";
        Click(prompt, answer);
        WaitGone(prompt);
        last = prompt;
      }
    });
    EXPECT_EQ(result, transfer::ResultCancelled);
    // Every question was about the first file.
    EXPECT_EQ(shownFiles, std::vector<std::string>(c.answers.size(), sourceFolder + "\\full-1"));
    EXPECT_EQ(text, win32::LoadResString(IDS_DISK_FULL_TEXT));
    EXPECT_EQ(title, win32::LoadResString(IDS_DISK_FULL_TITLE));
    EXPECT_FALSE(win32::PathExists(links + "\\after.txt"));
  }
  ::DeleteFileA((links + "\\after.txt").c_str());
}

}  // namespace
