// A quiet run end to end: the real client started with "/quiet /L:ENGLISH"
// against nginx, with a watcher that records every top-level window of the
// client's process for the whole run. None may be visible and none may be a
// dialog of ours; the exit code, the quorvex.log lines and the Application
// event of each case are checked, and a failed run leaves the installation
// as it was, file for file.
//
// Wine keeps no event log: its ReportEventW writes each string to the
// "eventlog" debug channel (errors as err:eventlog, information as
// trace:eventlog) on the process's Unix standard error, which the client
// inherits from this test. The test is run with that stream in a file
// (QV_BUILD/quiet-run-stderr.log, see client/CMakeLists.txt), and starts the
// client with the channel switched on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "client/tests/update_run_fixture.h"
#include "env/settings_store.h"
#include "testing/servers/test_servers.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace update_run_testing {
namespace {

using testing_support::ReadFileBytes;

constexpr const char* kQuiet = "/quiet /L:ENGLISH";
constexpr const char* kCaption = "Cadrelle quiet run : ";

struct TopWindow {
  std::string className;
  std::string title;
  bool visible;
};

struct QuietResult {
  std::optional<DWORD> exitCode;
  std::vector<TopWindow> windows;  // every top-level window the client had
  std::string events;              // the eventlog channel's lines of the run
};

std::string StandardErrorLog() {
  const char* build = std::getenv("QV_BUILD");
  return testing_support::WinePath(build ? build : ".") + "\\quiet-run-stderr.log";
}

// The client's top-level windows, polled every 20 ms until it ends; the
// system's own hidden ones (its input method's) are recorded too.
class Watcher {
 public:
  explicit Watcher(DWORD processId) : processId_(processId) {}
  void Poll() { ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(this)); }
  std::vector<TopWindow> Windows() const {
    std::vector<TopWindow> all;
    for (const auto& [window, seen] : seen_) all.push_back(seen);
    return all;
  }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    auto* watcher = reinterpret_cast<Watcher*>(self);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != watcher->processId_) return TRUE;
    char name[256] = {}, title[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    ::GetWindowTextA(window, title, sizeof title);
    TopWindow& seen = watcher->seen_[window];
    const bool wasVisible = seen.visible;
    seen = {name, title, wasVisible || ::IsWindowVisible(window) != FALSE};
    return TRUE;
  }
  DWORD processId_;
  std::map<HWND, TopWindow> seen_;
};

class QuietRun : public UpdateRunFixture {
 protected:
  // Runs the client quietly; `meanwhile` is called at every poll.
  QuietResult RunQuiet(const std::function<void()>& meanwhile = {}) {
    QuietResult result;
    const std::string errors = StandardErrorLog();
    const size_t before = ReadFileBytes(errors).size();
    // Only the channel this test reads; the client inherits it.
    ::SetEnvironmentVariableA("WINEDEBUG", "-all,err+eventlog,trace+eventlog");
    std::string line = "\"" + Client() + "\" " + kQuiet;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &info);
    ::SetEnvironmentVariableA("WINEDEBUG", nullptr);
    if (!started) return result;
    win32::KernelHandle process(info.hProcess), thread(info.hThread);
    Watcher watcher(info.dwProcessId);
    const DWORD start = ::GetTickCount();
    for (;;) {
      watcher.Poll();
      if (meanwhile) meanwhile();
      if (::WaitForSingleObject(info.hProcess, 20) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (::GetExitCodeProcess(info.hProcess, &code)) result.exitCode = code;
        break;
      }
      if (::GetTickCount() - start > 180000) {
        ::TerminateProcess(info.hProcess, 1);
        ::WaitForSingleObject(info.hProcess, 10000);
        break;
      }
    }
    result.windows = watcher.Windows();
    const std::string all = ReadFileBytes(errors);
    for (size_t at = before; at < all.size();) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      const std::string text = all.substr(at, end - at);
      // "<thread>:<class>:eventlog:..." : the thread's number is dropped.
      const size_t channel = text.find(":eventlog:");
      const size_t colon = text.find(':');
      if (channel != std::string::npos) result.events += text.substr(colon + 1) + "\n";
      at = end + 1;
    }
    return result;
  }

  // No visible window, no dialog of ours, whatever the system made hidden.
  static void ExpectNoWindow(const QuietResult& result) {
    for (const TopWindow& window : result.windows) {
      EXPECT_FALSE(window.visible) << window.className << " \"" << window.title << "\"";
      EXPECT_NE(window.className, "#32770") << "\"" << window.title << "\"";
    }
  }

  // The one event of the run: its level and its text (or how the text
  // starts, when it names a path: the channel doubles its backslashes).
  static void ExpectEvent(const QuietResult& result, const char* level, const std::string& text,
                          bool whole = true) {
    ASSERT_TRUE(win32::PathExists(StandardErrorLog()))
        << "run this test through ctest: it reads the client's debug channel there";
    std::string escaped;
    for (char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string start =
        std::string(level) + ":eventlog:ReportEventW L\"Cadrelle quiet run: " + escaped;
    if (whole) {
      EXPECT_EQ(result.events, start + "\"\n");
    } else {
      EXPECT_EQ(result.events.rfind(start, 0), 0u) << result.events;
      EXPECT_EQ(result.events.find('\n'), result.events.size() - 1) << result.events;
    }
  }

  std::string Log() const { return ReadFileBytes(EventLogPath()); }

  // Every file below the installation folder and its bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> files;
    std::vector<std::string> folders{installDir_};
    while (!folders.empty()) {
      const std::string folder = folders.back();
      folders.pop_back();
      WIN32_FIND_DATAA found;
      win32::FindHandle search(::FindFirstFileA((folder + "\\*").c_str(), &found));
      if (!search) continue;
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          folders.push_back(path);
        else
          files[path] = ReadFileBytes(path);
      } while (::FindNextFileA(search.get(), &found));
    }
    return files;
  }

  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(QuietRun, AnUpdateIsInstalledWithoutAWindow) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  const Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll", "c.dll"});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  const QuietResult result = RunQuiet();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 0u);
  ExpectInstallationIs(next);
  // The installer got its unattended switches.
  EXPECT_TRUE(Has(SetupLog(), " /D /S")) << SetupLog();
  const std::string log = Log();
  EXPECT_TRUE(Has(log, std::string(kCaption) + "started: no window")) << log;
  EXPECT_TRUE(Has(log, std::string(kCaption) + "scheduled-run question: update now")) << log;
  EXPECT_TRUE(Has(log, std::string(kCaption) + "connection settings: as stored (no proxy)")) << log;
  EXPECT_TRUE(Has(log, std::string(kCaption) + "updated (exit code 0)\r\n")) << log;
  ExpectEvent(result, "trace", "updated (exit code 0)");
}

// The plug-in's part failed (its result 0): no final installation, and the
// run must not say it updated.
TEST_F(QuietRun, APlugInThatFailsEndsTheRunAsAnInstallerFailure) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  const Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll", "c.dll"});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  struct ResultVariable {
    ResultVariable() { ::SetEnvironmentVariableA("QV_SORNET_RESULT", "0"); }
    ~ResultVariable() { ::SetEnvironmentVariableA("QV_SORNET_RESULT", nullptr); }
  } failing;
  const QuietResult result = RunQuiet();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 8u) << Log();
  // The plug-in was called, and said it failed.
  EXPECT_NE(ReadFileBytes(logs_.Path("sornet.log")), "");
  const std::string log = Log();
  const std::string outcome = "the installer failed (exit code 8): the plug-in ";
  EXPECT_TRUE(Has(log, std::string(kCaption) + outcome)) << log;
  EXPECT_TRUE(Has(log, "Sornet.dll failed: no final installation\r\n")) << log;
  ExpectEvent(result, "err", outcome, false);
}

TEST_F(QuietRun, NothingNewerIsUpToDate) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, installed));
  const auto before = Tree();
  const QuietResult result = RunQuiet();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 0u);
  EXPECT_EQ(Tree(), before);
  EXPECT_TRUE(Has(Log(), "message: logged (Your printer software is up to date.)")) << Log();
  EXPECT_TRUE(Has(Log(), std::string(kCaption) + "up to date (exit code 0)\r\n")) << Log();
  ExpectEvent(result, "trace", "up to date (exit code 0)");
}

TEST_F(QuietRun, AServerThatIsDownEndsTheRunWithItsCode) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, MakePackage("1.0.0.5", "1.0.0.2")));
  SettingsGuard::Text("ServerName", "127.0.0.1:" + std::to_string(testing_support::RefusedPort()));
  const auto before = Tree();
  const QuietResult result = RunQuiet();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 4u);
  EXPECT_EQ(Tree(), before);
  ExpectInstallationUnchanged(installed, catalogueBefore_);
  EXPECT_EQ(SetupLog(), "") << "no local installer";
  const std::string log = Log();
  EXPECT_TRUE(Has(log, std::string(kCaption) + "failure choice: stop (no connection)")) << log;
  const std::string outcome =
      "no connection to the update server (exit code 4): versions.in_ did not arrive";
  EXPECT_TRUE(Has(log, std::string(kCaption) + outcome + "\r\n")) << log;
  ExpectEvent(result, "err", outcome);
}

TEST_F(QuietRun, AFileThatFailsItsCheckFourTimesEndsTheRunWithItsCode) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "b.dll"});
  next.DamageOnServer("b.dll");
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  const auto before = Tree();
  const QuietResult result = RunQuiet();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 6u);
  EXPECT_EQ(Tree(), before);
  ExpectInstallationUnchanged(installed, catalogueBefore_);
  EXPECT_EQ(SetupLog(), "");
  const std::string key = next.Find("b.dll")->Key();
  const std::string log = Log();
  EXPECT_TRUE(Has(log, key + " : the server's file was refused: size or CRC-32 mismatch (4 attempts)"))
      << log;
  EXPECT_TRUE(Has(log, std::string(kCaption) + "failure choice: stop (a file was refused)")) << log;
  EXPECT_TRUE(Has(log, std::string(kCaption) + "cancel question: yes")) << log;
  const std::string outcome =
      "a file failed its checks (exit code 6): " + key + ": size or CRC-32 mismatch";
  EXPECT_TRUE(Has(log, std::string(kCaption) + outcome + "\r\n")) << log;
  ExpectEvent(result, "err", outcome);
}

// The full disk as the disk-full prompt tests make it: a folder holding a
// link to /dev/full is moved into the work folder while the directory map
// trickles in from nginx's slow port; the work folder is found on disk, as
// there is no window to wait for.
TEST_F(QuietRun, AFullDiskEndsTheRunWithItsCode) {
  ASSERT_NO_FATAL_FAILURE(UseSlowServer());
  struct Case {
    const char* phase;
    const char* folder;    // of the work folder, brought in holding...
    const char* fullFile;  // ...this file as a link to /dev/full
    const char* reason;    // how the outcome's reason starts
  } cases[] = {
      // b.dl_ is installed: its copy into the work folder meets the full disk.
      {"installed files into the work folder", "Install_", "b.dl_", "CopyFile["},
      // The expanded e.dll meets the full disk.
      {"expansion", "INSTALL", "E.DLL", "expansion: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ClearInstallation();
    const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
    Package next = MakePackage("1.0.0.5", "1.0.0.2", {"b.dll"});
    next.Put({"Install_", "e.dll", SampleBytes("e.dll", 30000), "1.0.0.2", 132200000000000000ull});
    next.PadDirectoryMap(300);
    ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
    const auto before = Tree();
    const std::string from = FolderWithFullFile(c.folder, c.fullFile);
    ASSERT_FALSE(from.empty()) << "every folder of the disk-full fixture is used";
    bool placed = false;
    std::string placing = "no work folder with the server's catalogue was seen";
    const QuietResult result = RunQuiet([&] {
      if (placed) return;
      const std::string work = WorkFolderIn(TempFolder());
      if (work.empty()) return;
      // Moved, never copied: a copy of /dev/full would be endless.
      placed = ::MoveFileExA(from.c_str(), (work + "\\" + c.folder).c_str(), 0) != FALSE;
      placing = placed ? "" : "MoveFileEx: " + std::to_string(::GetLastError());
    });
    ASSERT_TRUE(placed) << placing;
    ExpectNoWindow(result);
    ASSERT_EQ(result.exitCode, 7u) << Log();
    EXPECT_EQ(Tree(), before);
    ExpectInstallationUnchanged(installed, catalogueBefore_);
    EXPECT_EQ(SetupLog(), "");
    const std::string log = Log();
    EXPECT_TRUE(Has(log, std::string(kCaption) + "disk full: give up")) << log;
    const std::string outcome = std::string("the disk is full (exit code 7): ") + c.reason;
    EXPECT_TRUE(Has(log, std::string(kCaption) + outcome)) << log;
    ExpectEvent(result, "err", outcome, false);
  }
}

TEST_F(QuietRun, WithoutAnInstallationNothingRuns) {
  SettingsGuard::Text("InstallDir", "");
  const QuietResult result = RunQuiet();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 2u);
  EXPECT_TRUE(Has(Log(), std::string(kCaption) + "not installed (exit code 2): no InstallDir\r\n"))
      << Log();
  ExpectEvent(result, "err", "not installed (exit code 2): no InstallDir");
}

// A second start while one runs: the lock in the client's own folder is
// held (as the running start holds it), and the quiet start ends at once.
TEST_F(QuietRun, AnotherStartRunningEndsWithItsCode) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, installed));
  // A first run makes the client's folder, where the lock lives.
  ASSERT_EQ(RunQuiet().exitCode, 0u) << Log();
  win32::FileHandle lock(::CreateFileA((TempFolder() + "\\Cadrelle.lck").c_str(),
                                       GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(lock) << ::GetLastError();
  const QuietResult result = RunQuiet();
  lock.reset();
  ExpectNoWindow(result);
  ASSERT_EQ(result.exitCode, 3u);
  const std::string outcome =
      "another run of the client is in progress (exit code 3): the lock Cadrelle.lck cannot be "
      "taken";
  EXPECT_TRUE(Has(Log(), std::string(kCaption) + outcome + "\r\n")) << Log();
  ExpectEvent(result, "err", outcome);
}

}  // namespace
}  // namespace update_run_testing
