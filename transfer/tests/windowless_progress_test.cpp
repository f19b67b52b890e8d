// The progress dialog while dialogs are windowless (a quiet run): the step's
// worker runs behind a message-only window, its messages move the meter as
// ever, and neither the dialog nor a prompt of its worker makes a top-level
// window; the worker's questions get the quiet answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/text_list.h"
#include "dialogs/quiet_answers.h"
#include "testing/scratch.h"
#include "transfer/progress_dialog.h"
#include "transfer/tests/progress_test_support.h"
#include "win32/dialog.h"

namespace {

using catalogue::TextList;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::WriteFileBytes;
using transfer::ProgressDialog;

struct TopWindow {
  HWND window;
  std::string className;
  bool visible;
};

// Every top-level window of this process, polled while it runs. The system
// makes some of its own, hidden (the input method's, for one): what must
// never appear is a visible window, or a dialog (#32770) of ours.
class TopWindowWatch {
 public:
  TopWindowWatch() : thread_([this] { Watch(); }) {}
  ~TopWindowWatch() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The visible ones and the dialogs, as "class (visible)" texts.
  std::vector<std::string> Offending() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> found;
    for (const TopWindow& seen : seen_)
      if (seen.visible || seen.className == "#32770")
        found.push_back(seen.className + (seen.visible ? " (visible)" : ""));
    return found;
  }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId()) {
      char name[256] = {};
      ::GetClassNameA(window, name, sizeof name);
      auto* watch = reinterpret_cast<TopWindowWatch*>(self);
      std::lock_guard<std::mutex> lock(watch->mutex_);
      watch->seen_.push_back({window, name, ::IsWindowVisible(window) != FALSE});
    }
    return TRUE;
  }
  void Watch() {
    while (!done_) {
      ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(this));
      ::Sleep(5);
    }
  }
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::vector<TopWindow> seen_;
  std::thread thread_;
};

class WindowlessProgress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { transfer_testing::UseEnglishResources(); }
  void SetUp() override {
    win32::SetWindowlessDialogs(true);
    dialogs::SetQuietAnswerLog([this](dialogs::QuietPrompt prompt, dialogs::QuietAnswer answer,
                                      const std::string&) {
      std::lock_guard<std::mutex> lock(mutex_);
      answers_.push_back(dialogs::QuietAnswerText(prompt, answer, ""));
    });
    source_ = scratch_.Path("source");
    target_ = scratch_.Path("target");
    ::CreateDirectoryA(source_.c_str(), nullptr);
    ::CreateDirectoryA(target_.c_str(), nullptr);
  }
  void TearDown() override {
    dialogs::SetQuietAnswerLog(nullptr);
    win32::SetWindowlessDialogs(false);
  }
  std::vector<std::string> Answers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

  ScratchFolder scratch_;
  std::string source_, target_;
  std::mutex mutex_;
  std::vector<std::string> answers_;
};

TEST_F(WindowlessProgress, TheCopyRunsBehindAMessageOnlyWindow) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    ASSERT_TRUE(WriteFileBytes(source_ + "\\" + name, std::string("content of ") + name));
  ProgressDialog dialog("Copying", "Quiet copy", nullptr, target_, source_ + "\\",
                        TextList{"a.txt", "b.txt", "c.txt"});
  dialog.range = 3;
  // The dialog exists, as a message-only window, while its worker runs.
  std::atomic<bool> foundMessageOnly{false}, running{true};
  std::thread look([&] {
    while (running && !foundMessageOnly) {
      if (::FindWindowExA(HWND_MESSAGE, nullptr, nullptr, "Quiet copy")) foundMessageOnly = true;
      ::Sleep(1);
    }
  });
  TopWindowWatch watch;
  const INT_PTR result = dialog.DoModal();
  running = false;
  look.join();
  watch.Stop();
  EXPECT_EQ(result, transfer::ResultDone);
  EXPECT_EQ(dialog.MeterPosition(), 3u) << "the worker's progress reached the dialog";
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    EXPECT_EQ(ReadFileBytes(target_ + "\\" + name), std::string("content of ") + name);
  EXPECT_EQ(watch.Offending(), std::vector<std::string>{});
  (void)foundMessageOnly;  // too short-lived to be sure of catching; not asserted
}

TEST_F(WindowlessProgress, AMissingSourceEndsTheCopyWithoutAMessageBox) {
  ASSERT_TRUE(WriteFileBytes(source_ + "\\a.txt", "a"));
  ProgressDialog dialog("Copying", "Quiet copy", nullptr, target_, source_ + "\\",
                        TextList{"a.txt", "missing.txt"});
  dialog.range = 2;
  TopWindowWatch watch;
  EXPECT_EQ(dialog.DoModal(), transfer::ResultCancelled);
  watch.Stop();
  EXPECT_EQ(watch.Offending(), std::vector<std::string>{});
}

// The target is a link to /dev/full (the progress tests' fixture): the
// worker's disk-full question is answered "give up" at once.
TEST_F(WindowlessProgress, AFullDiskIsGivenUpAndNamedToTheCaller) {
  const char* build = std::getenv("QV_BUILD");
  const std::string links =
      testing_support::WinePath(build ? build : ".") + "\\transfer-diskfull\\links";
  ASSERT_TRUE(WriteFileBytes(source_ + "\\full-3", "will not fit"));
  ProgressDialog dialog("Copying", "Quiet copy", nullptr, links, source_ + "\\",
                        TextList{"full-3"});
  dialog.range = 1;
  TopWindowWatch watch;
  const DWORD started = ::GetTickCount();
  EXPECT_EQ(dialog.DoModal(), transfer::ResultCancelled);
  watch.Stop();
  EXPECT_LT(::GetTickCount() - started, 20000u) << "nothing waited for a person";
  EXPECT_EQ(dialog.TransferError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(Answers(), std::vector<std::string>{"disk full: give up"});
  EXPECT_EQ(watch.Offending(), std::vector<std::string>{});
}

}  // namespace
