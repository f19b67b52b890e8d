// demo_driver: starts the update client and answers its dialogs the way a
// user would, telling them apart by their control numbers (the templates of
// resources/ids.h), not by their wording. Every window the client shows is
// saved as a picture when it first appears, and listed on the way.
//   demo_driver SHOTS_FOLDER [--interactive] CLIENT [ARGUMENTS...]
// With --interactive the dialogs are left to the person at the display; the
// pictures are still taken. The programs the client starts (the package's
// installer, its clean-up program) are listed when they start and end, and
// each answer says how long its window waited for the driver, so that a
// timed run can tell the client's own time from theirs and the driver's.
// A progress window is pictured a second time when its bar is first seen
// part-way, so that the pictures show a transfer under way, not only its
// start.
// Exit code: the client's, or 1 when it had to be ended after the time limit.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "resources/ids.h"
#include "testing/window_picture.h"
#include "win32/dialog.h"
#include "win32/handles.h"

namespace {

constexpr DWORD kSettleMs = 60;     // a new window paints before its picture
// Progress steps on loopback can be over in 100 ms; the bar follows the
// transfer at most every 25 ms, so a picture taken sooner may show it behind.
constexpr DWORD kProgressSettleMs = 30;
constexpr DWORD kRepeatMs = 2000;   // an answer that was lost is given again
constexpr DWORD kLimitMs = 180000;  // a driven run that hangs is ended
constexpr DWORD kPersonLimitMs = 1800000;  // a person answering takes longer

bool Has(HWND dialog, int id) { return ::GetDlgItem(dialog, id) != nullptr; }

// What the window is, from the controls it has.
enum class Kind { Progress, Connection, ScheduledRun, FailureChoice, Prompt, MessageBox, Other };

Kind KindOf(HWND window) {
  if (Has(window, IDC_PROGRESS_BAR) && Has(window, IDC_PROGRESS_CANCEL)) return Kind::Progress;
  if (Has(window, IDC_USE_PROXY) && Has(window, IDC_PROXY_HOST)) return Kind::Connection;
  if (Has(window, IDC_UPDATE_NOW) && Has(window, IDC_NOT_NOW)) return Kind::ScheduledRun;
  if (Has(window, IDC_LOCAL_INSTALL) && Has(window, IDC_TRY_AGAIN)) return Kind::FailureChoice;
  if (Has(window, IDC_PROMPT_TEXT) && Has(window, IDC_PROMPT_ICON)) return Kind::Prompt;
  if (Has(window, 0xFFFF) && Has(window, IDOK)) return Kind::MessageBox;  // a system message box
  return Kind::Other;
}

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Progress: return "progress";
    case Kind::Connection: return "connection settings";
    case Kind::ScheduledRun: return "scheduled run";
    case Kind::FailureChoice: return "failure choice";
    case Kind::Prompt: return "message";
    case Kind::MessageBox: return "message box";
    case Kind::Other: return "window";
  }
  return "window";
}

// The text of a control of another process's window. GetWindowTextA reads
// the text the system keeps for the window; GetDlgItemTextA would send
// WM_GETTEXT and so make the client's interface thread answer the driver in
// the middle of the run being watched.
std::string ItemText(HWND dialog, int id) {
  return win32::WindowText(::GetDlgItem(dialog, id));
}

std::string ShownText(HWND window) {
  std::string text = ItemText(window, IDC_PROMPT_TEXT);
  return text.empty() ? ItemText(window, 0xFFFF) : text;
}

// How far a progress bar is, in percent; nothing when it cannot be told. The
// messages carry no pointers, so they may go to another process's window;
// a client busy elsewhere makes the driver wait no longer than a moment.
std::optional<int> BarPercent(HWND dialog) {
  HWND bar = ::GetDlgItem(dialog, IDC_PROGRESS_BAR);
  DWORD_PTR low = 0, high = 0, position = 0;
  if (!bar || !::SendMessageTimeoutA(bar, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 50, &low) ||
      !::SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 50, &high) ||
      !::SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 50, &position))
    return std::nullopt;
  const int from = static_cast<int>(low), to = static_cast<int>(high);
  const int at = static_cast<int>(position);
  if (to <= from) return std::nullopt;
  return static_cast<int>((static_cast<long long>(at) - from) * 100 / (to - from));
}

void Click(HWND dialog, int id) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// What a user who wants the update does; false for a window left alone.
bool Answer(HWND window, Kind kind) {
  switch (kind) {
    case Kind::Connection: Click(window, IDOK); return true;  // direct connection as set
    case Kind::ScheduledRun:
      ::CheckRadioButton(window, IDC_UPDATE_NOW, IDC_SWITCH_OFF, IDC_UPDATE_NOW);
      Click(window, IDOK);
      return true;
    case Kind::FailureChoice: Click(window, IDC_LOCAL_INSTALL); return true;
    // A question with two answers is a retry after a failure (give up: it
    // would come again) or "cancel the update?" (no); a message is read.
    case Kind::Prompt: Click(window, Has(window, IDCANCEL) ? IDCANCEL : IDOK); return true;
    case Kind::MessageBox: Click(window, IDOK); return true;
    case Kind::Progress:
    case Kind::Other: return false;  // watched, never touched
  }
  return false;
}

std::string FileNamePart(const std::string& title) {
  std::string name;
  for (char c : title) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    else if (!name.empty() && name.back() != '-') name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name.empty() ? "window" : name;
}

BOOL CALLBACK CollectVisible(HWND window, LPARAM list) {
  if (::IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The programs the client has started, directly or through another of its
// programs: listed as they come and go. The client runs in a job whose
// completion port reports each process of the job as it starts and ends, so
// that the watch costs nothing while nothing happens; looking at the whole
// process list instead, a hundred times a second, took a fifth of a core and
// as much of wineserver's time away from the run being watched.
class ProgramWatch {
 public:
  // Creates the job; Watch() then puts the client into it.
  ProgramWatch()
      : job_(::CreateJobObjectA(nullptr, nullptr)),
        port_(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link{};
    link.CompletionKey = job_.get();
    link.CompletionPort = port_.get();
    if (!job_ || !port_ ||
        !::SetInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &link,
                                   sizeof link))
      error_ = ::GetLastError();
  }

  // The client, started suspended: every process it starts from now on is
  // in the job and is reported. False, with Error(), when it cannot be.
  bool Watch(HANDLE client, DWORD clientId) {
    client_ = clientId;
    if (error_ != 0) return false;
    if (::AssignProcessToJobObject(job_.get(), client)) return true;
    error_ = ::GetLastError();
    return false;
  }
  DWORD Error() const { return error_; }

  // Lists what the job reported since the last look: "program N started"
  // when the job reports it, "program N is NAME" once the name is known (a
  // process only just made has none yet), "program N ended: NAME". The
  // system may drop a job's messages when its port is full, so a program
  // whose process has ended is listed as ended without one.
  void Look() {
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED detail = nullptr;
    while (::GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, 0)) {
      const auto id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(detail));
      if (id == client_) continue;
      if (message == JOB_OBJECT_MSG_NEW_PROCESS) {
        std::printf("program %lu started\n", static_cast<unsigned long>(id));
        Program& program = running_[id];
        program.process.reset(
            ::OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, id));
        // The number may already belong to another process if this one
        // ended at once: that one is not in the job.
        BOOL inJob = FALSE;
        if (program.process &&
            (!::IsProcessInJob(program.process.get(), job_.get(), &inJob) || !inJob))
          program.process.reset();
      } else if (message == JOB_OBJECT_MSG_EXIT_PROCESS ||
                 message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS) {
        auto it = running_.find(id);
        if (it != running_.end()) End(it);
      }
    }
    for (auto it = running_.begin(); it != running_.end();) {
      Name(it->first, it->second);
      if (it->second.process && ::WaitForSingleObject(it->second.process.get(), 0) == WAIT_OBJECT_0)
        it = End(it);
      else
        ++it;
    }
  }

 private:
  struct Program {
    win32::KernelHandle process;  // keeps the number from being given again
    std::string name;             // empty until it is known and listed
  };

  std::map<DWORD, Program>::iterator End(std::map<DWORD, Program>::iterator it) {
    if (it->second.name.empty()) Name(it->first, it->second, true);
    std::printf("program %lu ended: %s\n", static_cast<unsigned long>(it->first),
                it->second.name.c_str());
    return running_.erase(it);
  }

  // Lists the program's name once it is known; one that ends, or cannot be
  // looked at, before then is named by its number.
  static void Name(DWORD id, Program& program, bool ended = false) {
    if (!program.name.empty()) return;
    char path[MAX_PATH] = {};
    const DWORD size =
        program.process ? ::GetProcessImageFileNameA(program.process.get(), path, sizeof path) : 0;
    if (size != 0) {
      const std::string full(path, size);
      const auto cut = full.find_last_of("\\/");
      program.name = cut == std::string::npos ? full : full.substr(cut + 1);
    } else if (ended || !program.process) {
      program.name = "process " + std::to_string(id);
    } else {
      return;
    }
    std::printf("program %lu is %s\n", static_cast<unsigned long>(id), program.name.c_str());
  }

  win32::KernelHandle job_;
  win32::KernelHandle port_;
  DWORD error_ = 0;
  DWORD client_ = 0;
  std::map<DWORD, Program> running_;
};

struct Watched {
  DWORD firstSeen = 0;
  DWORD lastAnswer = 0;
  bool pictured = false;
  bool partWay = false;  // a progress window pictured with its bar part-way
  std::string status;    // progress text last reported
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_driver SHOTS_FOLDER [--interactive] CLIENT [ARGUMENTS...]\n");
    return 2;
  }
  const std::string shots = std::string(argv[1]) + "\\";
  int next = 2;
  const bool interactive = std::string(argv[next]) == "--interactive";
  if (interactive) ++next;
  if (next >= argc) return 2;
  std::string line = std::string("\"") + argv[next] + "\"";
  for (int i = next + 1; i < argc; ++i) line += std::string(" ") + argv[i];

  // Windows already up (none on a fresh display) are no business of ours.
  std::vector<HWND> up;
  ::EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&up));
  const std::set<HWND> before(up.begin(), up.end());

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ProgramWatch programs;
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info)) {
    std::fprintf(stderr, "demo_driver: cannot start %s (error %lu)\n", line.c_str(), ::GetLastError());
    return 2;
  }
  win32::KernelHandle process(info.hProcess), thread(info.hThread);
  if (!programs.Watch(info.hProcess, info.dwProcessId))
    std::printf("the client's programs cannot be watched (error %lu): they are not listed\n",
                programs.Error());
  ::ResumeThread(info.hThread);
  std::printf("started: %s\n", line.c_str());
  std::fflush(stdout);

  std::map<HWND, Watched> watched;
  int pictures = 0;
  const DWORD start = ::GetTickCount();
  DWORD exitCode = 1;
  for (;;) {
    if (::WaitForSingleObject(info.hProcess, 10) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(info.hProcess, &exitCode);
      break;
    }
    const DWORD now = ::GetTickCount();
    const DWORD limit = interactive ? kPersonLimitMs : kLimitMs;
    if (now - start > limit) {
      std::printf("the client did not end within %lu s; ended\n", limit / 1000);
      ::TerminateProcess(info.hProcess, 1);
      break;
    }
    programs.Look();
    std::fflush(stdout);
    std::vector<HWND> windows;
    ::EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
      if (before.count(window)) continue;
      auto [it, added] = watched.try_emplace(window);
      Watched& w = it->second;
      if (added) w.firstSeen = now;
      const Kind kind = KindOf(window);
      if (now - w.firstSeen < (kind == Kind::Progress ? kProgressSettleMs : kSettleMs)) continue;
      if (!w.pictured) {
        w.pictured = true;
        char number[8];
        std::snprintf(number, sizeof number, "%02d", ++pictures);
        const std::string title = win32::WindowText(window), shown = ShownText(window);
        const bool saved = testing_support::SaveWindowBmp(
            window, shots + number + "-" + FileNamePart(title) + ".bmp");
        std::printf("window %s [%s] \"%s\"%s%s\n", number, Name(kind), title.c_str(),
                    shown.empty() ? "" : (": " + shown).c_str(), saved ? "" : " (no picture)");
      }
      if (kind == Kind::Progress && !w.partWay) {
        const std::optional<int> percent = BarPercent(window);
        if (percent && *percent >= 20 && *percent <= 80) {
          w.partWay = true;
          char number[8];
          std::snprintf(number, sizeof number, "%02d", ++pictures);
          const std::string title = win32::WindowText(window);
          const bool saved = testing_support::SaveWindowBmp(
              window, shots + number + "-" + FileNamePart(title) + "-part-way.bmp");
          std::printf("window %s [%s] \"%s\": the bar at %d%%%s\n", number, Name(kind),
                      title.c_str(), *percent, saved ? "" : " (no picture)");
        }
      }
      if (kind == Kind::Progress) {
        const std::string status = ItemText(window, IDC_PROGRESS_STATUS);
        if (w.status != status && !status.empty()) std::printf("  progress: %s\n", status.c_str());
        w.status = status;
      }
      if (!interactive && now - w.lastAnswer >= kRepeatMs) {
        w.lastAnswer = now;
        if (Answer(window, kind))
          std::printf("  answered; the window waited %lu ms for the driver\n",
                      static_cast<unsigned long>(::GetTickCount() - w.firstSeen));
      }
      std::fflush(stdout);
    }
  }
  // A program the client waited for ended just before it: its end may
  // still be in the port.
  programs.Look();
  std::printf("the client ended with exit code %lu; %d window(s) pictured in %s\n", exitCode, pictures,
              argv[1]);
  return static_cast<int>(exitCode);
}
