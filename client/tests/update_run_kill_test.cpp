// A client killed while it expands the components in its work folder, and
// while it copies the results into the installation folder, and a copy that
// fails for one file: versions.ini is the old one whole, and the next run
// completes with the installation equal to the published package byte for
// byte.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/tests/update_run_fixture.h"
#include "testing/scratch.h"
#include "win32/handles.h"

namespace update_run_testing {
namespace {

using testing_support::ReadFileBytes;

constexpr int kDrivers = 300;
constexpr size_t kOldDriverSize = 3000;
constexpr size_t kNewDriverSize = 3500;

std::string DriverName(int n) { return "p" + std::to_string(n) + ".drv"; }

// Many driver files, all newer on the server and of another size there: the
// expansion and the copy each take long enough to be caught half-way, and a
// file's size tells which of the two it is.
Package WithDrivers(Package package, const std::string& version, size_t size) {
  for (int n = 0; n < kDrivers; ++n)
    package.Put({"Install_", DriverName(n), SampleBytes(DriverName(n) + version, size), version,
                 132200000000000000ull});
  return package;
}

// The installation and the server's package of the driver cases.
Package OldDrivers() {
  return WithDrivers(MakePackage("1.0.0.0", "1.0.0.1"), "1.0.0.1", kOldDriverSize);
}
Package NewDrivers() {
  return WithDrivers(MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "c.dll"}), "1.0.0.2",
                     kNewDriverSize);
}

// The text of a file the client is still writing, read without standing in
// its way (the client's own appends must not find it locked).
std::string ReadShared(const std::string& path) {
  win32::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The copy log's lines of expanded files ("INSTALL\\P0.DRV"); the lines
// of the selection before them name the compressed files ("Install_\\...").
size_t ExpandedLines(const std::string& copyLog) {
  size_t n = 0;
  for (const std::string& line : Lines(copyLog)) n += line.rfind("INSTALL\\", 0) == 0;
  return n;
}

// The size of a file, found without opening it (an open handle of ours
// could make the client's copy over it fail).
std::optional<uint64_t> SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Watches from a thread of its own and kills the client when `moment`
// first says so.
class KillWatch {
 public:
  KillWatch(ClientDriver& driver, std::function<bool()> moment)
      : thread_([this, &driver, moment = std::move(moment)] {
          while (!done_) {
            if (moment()) {
              // Marked before the kill: the run's end lets the test go on at
              // once, and it may ask before this thread gets to run again.
              killed_ = true;
              driver.Kill();
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~KillWatch() {
    done_ = true;
    thread_.join();
  }
  bool Killed() const { return killed_; }

 private:
  std::atomic<bool> done_{false}, killed_{false};
  std::thread thread_;
};

class KilledRun : public UpdateRunFixture {
 protected:
  // What a run that was not caught at its moment did: its windows, exit
  // code, event log and the end of its copy log.
  std::string RunRecord(const ClientDriver& driver) const {
    const std::vector<std::string> copied = Lines(ReadShared(CopyLog()));
    std::string record = driver.Transcript() + "exit code: " +
                         (exitCode_ ? std::to_string(*exitCode_) : std::string("none")) +
                         "\nevent log:\n" + ReadShared(EventLogPath()) +
                         "copy log: " + std::to_string(copied.size()) + " lines, ending\n";
    for (size_t i = copied.size() > 5 ? copied.size() - 5 : 0; i < copied.size(); ++i)
      record += "  " + copied[i] + "\n";
    return record;
  }

  int DriversInstalledWithSize(size_t size) const {
    int n = 0;
    for (int i = 0; i < kDrivers; ++i)
      n += SizeOf(Installed("INSTALL\\P" + std::to_string(i) + ".DRV")) == uint64_t{size};
    return n;
  }

  // The kill left the old catalogue; a run against the same server then
  // completes, and the installation is the published package.
  void ExpectTheNextRunCompletes(const Package& next, const std::string& phase) {
    EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore_) << phase;
    ClientDriver nextRun;
    RunClient(nextRun, kStart);
    ASSERT_EQ(exitCode_, 0u) << phase << nextRun.Transcript();
    ExpectNoErrorShown(nextRun);
    ExpectInstallationIs(next);
  }
};

TEST_F(KilledRun, MidExpansion) {
  const Package installed = OldDrivers();
  const Package next = NewDrivers();
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  const size_t components = next.Files().size();

  // Each expanded file adds its line to the copy log: a few lines in, the
  // expansion is under way and far from its end.
  ClientDriver killer;
  {
    KillWatch watch(killer, [&] { return ExpandedLines(ReadShared(CopyLog())) >= 20; });
    RunClient(killer, kStart);
    ASSERT_TRUE(watch.Killed()) << RunRecord(killer);
  }
  EXPECT_NE(exitCode_, 0u) << killer.Transcript();
  const size_t expanded = ExpandedLines(ReadShared(CopyLog()));
  EXPECT_GE(expanded, 20u);
  EXPECT_LT(expanded, components) << "killed after the expansion had ended";
  ExpectInstallationUnchanged(installed, catalogueBefore_);
  EXPECT_EQ(SetupLog(), "") << "no installer ran";

  ExpectTheNextRunCompletes(next, "mid expansion");
}

TEST_F(KilledRun, MidCopyIntoTheInstallation) {
  const Package installed = OldDrivers();
  const Package next = NewDrivers();
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));

  // The copy follows the copy log's order: the first driver it names is
  // among the first copied. Its new size in the installation means the
  // copy has begun; hundreds of files are still to come.
  ClientDriver killer;
  std::string firstDriver;
  {
    KillWatch watch(killer, [&] {
      if (firstDriver.empty()) {
        for (const std::string& line : Lines(ReadShared(CopyLog())))
          if (line.rfind("INSTALL\\P", 0) == 0) {
            firstDriver = line;
            break;
          }
        if (firstDriver.empty()) return false;
      }
      return SizeOf(Installed(firstDriver)) == uint64_t{kNewDriverSize};
    });
    RunClient(killer, kStart);
    ASSERT_TRUE(watch.Killed()) << RunRecord(killer);
  }
  EXPECT_NE(exitCode_, 0u) << killer.Transcript();
  const int copied = DriversInstalledWithSize(kNewDriverSize);
  EXPECT_GT(copied, 0);
  EXPECT_LT(copied, kDrivers) << "killed after the copy had ended";

  ExpectTheNextRunCompletes(next, "mid copy");
}

// A file of the installation that cannot be replaced (in use, opened by a
// program that shares it with no one): the run reports it and keeps the old
// versions.ini, so that the next run, with the file free again, installs what
// is missing.
TEST_F(KilledRun, ACopyThatFailsKeepsTheOldCatalogueAndTheNextRunRepairs) {
  const Package installed = MakePackage("1.0.0.0", "1.0.0.1");
  const Package next = MakePackage("1.0.0.5", "1.0.0.2", {"a.dll", "c.dll"});
  ASSERT_NO_FATAL_FAILURE(InstallAndPublish(installed, next));
  const std::string locked = Installed(installed.Find("c.dll")->InstalledPath());
  ClientDriver blocked;
  {
    win32::FileHandle inUse(::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);
    RunClient(blocked, kStart);
  }
  bool reported = false;
  for (const SeenWindow& window : blocked.Seen())
    reported = reported || window.title.rfind("Cadrelle error:", 0) == 0;
  EXPECT_TRUE(reported) << blocked.Transcript();
  EXPECT_EQ(ReadFileBytes(locked), installed.Find("c.dll")->bytes);
  EXPECT_EQ(ReadFileBytes(Installed("versions.ini")), catalogueBefore_);

  ExpectTheNextRunCompletes(next, "after a failed copy");
}

}  // namespace
}  // namespace update_run_testing
