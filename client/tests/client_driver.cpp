/*
 * Runs a client process and, while it runs, answers its dialogs as a user would. Run waits on the
 * process in 50 ms steps and calls Poll between them. Poll lists the visible top-level windows and
 * skips any whose title has no rule. For the rest it either fires the one-shot WhenShown action,
 * records the window on first sight, or answers it once it has settled and again every two seconds
 * while it stays open. Only `seen_` is guarded by the mutex, so Seen, Count and Transcript can
 * read it while a run goes on, and the atomic `process_` lets Kill end the run from inside an
 * answer.
 */
#include "client/tests/client_driver.h"

#include <algorithm>
#include <sstream>

#include "testing/windows.h"
#include "win32/dialog.h"
#include "win32/handles.h"

namespace update_run_testing {
namespace {

// Error dialogs are matched by this prefix, not by a whole title.
constexpr const char* kErrorCaptionStart = "Cadrelle error:";
// A dialog is answered once it has had time to initialise, and again when a
// click was lost (it is still there two seconds later).
constexpr DWORD kSettleMs = 200;
constexpr DWORD kRepeatMs = 2000;

// EnumWindows callback: the LPARAM carries the vector, and returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectVisible(HWND window, LPARAM list) {
  if (::IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleTopWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The text of control 1009 when it has any (cut to 2047 characters), else the message box text.
std::string ShownText(HWND window) {
  char text[2048] = {};
  if (::GetDlgItemTextA(window, 1009, text, sizeof text) > 0) return text;
  return testing_support::MessageBoxText(window);
}

}  // namespace

// Defaults only: a later On for the same title replaces its answer in `answers_`.
ClientDriver::ClientDriver() {
  // The Start-menu start of an installed client asks first (with the
  // scheduling in place): update now.
  On(kScheduledRunTitle, [](HWND dialog) {
    ::CheckRadioButton(dialog, 1043, 1045, 1043);
    testing_support::ClickButton(dialog, 1043);
    testing_support::ClickButton(dialog, IDOK);
  });
  On(kConnectionTitle, Click(IDOK));
  On(kMessageTitle, Click(IDOK));
}

ClientDriver::Answer ClientDriver::Click(int id) {
  return [id](HWND dialog) { testing_support::ClickButton(dialog, id); };
}

// Setting a title again resets its counter, so the sequence restarts at its first answer.
void ClientDriver::OnEach(const std::string& title, std::vector<Answer> answers) {
  sequences_[title] = std::move(answers);
  used_[title] = 0;
}

std::optional<DWORD> ClientDriver::Run(const std::string& client, const std::string& arguments,
                                       DWORD timeoutMs) {
  std::string line = "\"" + client + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
    return std::nullopt;
  // Both handles close when Run returns; `process_` is cleared before then, so Kill never uses a
  // closed handle.
  win32::KernelHandle process(info.hProcess), thread(info.hThread);
  process_ = info.hProcess;
  const DWORD start = ::GetTickCount();
  std::optional<DWORD> exitCode;
  for (;;) {
    if (::WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (::GetExitCodeProcess(info.hProcess, &code)) exitCode = code;
      break;
    }
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    if (::GetTickCount() - start > timeoutMs) {
      ::TerminateProcess(info.hProcess, 1);
      ::WaitForSingleObject(info.hProcess, 10000);
      break;
    }
    Poll();
  }
  process_ = nullptr;
  return exitCode;
}

void ClientDriver::Kill() {
  if (HANDLE process = process_.load()) ::TerminateProcess(process, 9);
}

void ClientDriver::Poll() {
  const DWORD now = ::GetTickCount();
  std::vector<HWND> windows = VisibleTopWindows();
  for (auto it = answered_.begin(); it != answered_.end();) {
    bool present = std::find(windows.begin(), windows.end(), it->first) != windows.end();
    // Forgetting windows that are gone makes a reused HWND count as a new first sight.
    it = present ? std::next(it) : answered_.erase(it);
  }
  for (HWND window : windows) {
    std::string title = win32::WindowText(window);
    bool isError = title.rfind(kErrorCaptionStart, 0) == 0;
    auto answer = answers_.find(title);
    auto sequence = sequences_.find(title);
    auto sight = sights_.find(title);
    bool known = isError || answer != answers_.end() || sequence != sequences_.end() ||
                 sight != sights_.end() || title == kConnectingTitle || title == kDownloadTitle;
    if (!known) continue;
    // Text is read only while an action is pending and only for its title; empty text never
    // matches.
    const std::string shown = whenAnswer_ && title == whenTitle_ ? ShownText(window) : "";
    if (!shown.empty() &&
        std::any_of(whenTexts_.begin(), whenTexts_.end(), [&](const std::string& part) {
          return shown.find(part) != std::string::npos;
        })) {
      {
        // The text that was acted on, not a second reading of a dialog
        // that moves on meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({title, "acted at: " + shown});
      }
      // Cleared before the call, so the action fires at most once.
      Answer act = std::move(whenAnswer_);
      whenAnswer_ = nullptr;
      act(window);
      continue;
    }
    auto seen = answered_.find(window);
    if (seen == answered_.end()) {
      // First sight: recorded now, answered once it has settled.
      answered_[window] = now - kRepeatMs + kSettleMs;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({title, ShownText(window)});
      }
      if (sight != sights_.end()) sight->second(window);
      continue;
    }
    if (now - seen->second < kRepeatMs) continue;
    seen->second = now;
    if (sequence != sequences_.end() && !sequence->second.empty()) {
      size_t& n = used_[title];
      // With two answers, n = 0 takes the first, n = 1 the second, and n = 5 still the second
      // (min(5, 1)).
      Answer& next = sequence->second[std::min(n, sequence->second.size() - 1)];
      ++n;
      next(window);
    } else if (answer != answers_.end()) {
      answer->second(window);
    } else if (isError) {
      testing_support::ClickButton(window, IDOK);
    }
  }
}

std::vector<SeenWindow> ClientDriver::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

int ClientDriver::Count(const std::string& title) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  // The bool comparison adds 1 for each match.
  for (const SeenWindow& window : seen_) n += window.title == title;
  return n;
}

std::string ClientDriver::Transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::ostringstream text;
  for (const SeenWindow& window : seen_) text << "[" << window.title << "] " << window.text << "\n";
  return text.str();
}

}  // namespace update_run_testing
