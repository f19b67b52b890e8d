#include "launcher/tests/fennick_driver.h"

#include <cstdlib>
#include <sstream>

#include "testing/process.h"
#include "testing/windows.h"
#include "win32/files.h"

namespace launcher_testing {
namespace {

// Errors, such as a folder that already exists, are ignored.
void MakeFolder(const std::string& path) { ::CreateDirectoryA(path.c_str(), nullptr); }

}  // namespace

std::string RecorderProgram() {
  const char* build = std::getenv("QV_BUILD");
  // Without QV_BUILD the path is empty, and DiscLayout's copies of the recorder then fail.
  return build ? testing_support::WinePath(build) + "\\launcher\\launcher_recorder.exe"
               : std::string();
}

std::string DistLibrary(const std::string& language) {
  return testing_support::DistFolder() + "\\Cadrelle\\" + language + "\\gelvane.dll";
}

DiscLayout::DiscLayout(const std::vector<std::string>& languages) {
  MakeFolder(Disc());
  MakeFolder(AppFolder());
  MakeFolder(Disc() + "\\install");
  std::string dist = testing_support::DistFolder() + "\\Cadrelle\\";
  ::CopyFileA((dist + "Fennick.exe").c_str(), Fennick().c_str(), FALSE);
  ::CopyFileA((dist + "wintdist.exe").c_str(), (AppFolder() + "\\wintdist.exe").c_str(), FALSE);
  // One recorder program serves as client, installer and decoy; each log line names the file that
  // was started.
  for (const std::string& target : {Client(), Installer(), Decoy()})
    ::CopyFileA(RecorderProgram().c_str(), target.c_str(), FALSE);
  for (const std::string& language : languages) SetLibrary(language, DistLibrary(language));
  ::SetEnvironmentVariableA("QV_RECORD_LOG", Log().c_str());
  ::SetEnvironmentVariableA("QV_RECORD_HOLD", nullptr);
  ProcessStateGuard::Set("TMP", scratch_.Path());
  ProcessStateGuard::Set("TEMP", scratch_.Path());
}

DiscLayout::~DiscLayout() { ::SetEnvironmentVariableA("QV_RECORD_LOG", nullptr); }

bool DiscLayout::SetLibrary(const std::string& language, const std::string& library) {
  std::string target = AppFolder() + "\\" + language + "\\gelvane.dll";
  // An empty library deletes the language's gelvane.dll and reports whether that worked; the
  // folder stays.
  if (library.empty()) return ::DeleteFileA(target.c_str()) != 0;
  MakeFolder(AppFolder() + "\\" + language);
  return ::CopyFileA(library.c_str(), target.c_str(), FALSE) != 0;
}

std::vector<Record> DiscLayout::Records() const {
  std::vector<Record> records;
  std::istringstream lines(testing_support::ReadFileBytes(Log()));
  std::string line;
  while (std::getline(lines, line)) {
    // Drops the carriage return that getline leaves on CRLF lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first and last bars split program|command line|folder, so bars inside the command line
    // stay in it. For example, "a.exe|a.exe /L:X|C:\d" gives "a.exe", "a.exe /L:X" and "C:\d".
    auto first = line.find('|'), last = line.rfind('|');
    if (first == std::string::npos || first == last) continue;
    records.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1),
                       line.substr(last + 1)});
  }
  return records;
}

bool DiscLayout::InstallerOfTheInternetLibraryRan() const {
  return win32::PathExists(InternetLog());
}

FennickRun::FennickRun(const DiscLayout& layout, const std::string& arguments) {
  // The path is quoted so that the blank in "my disc" does not end the program's name.
  std::string line = "\"" + layout.Fennick() + "\"" + (arguments.empty() ? "" : " " + arguments);
  // CreateProcessA may write into its command line, so it gets this writable copy.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(layout.Fennick().c_str(), buffer.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &info))
    return;
  process_.reset(info.hProcess);
  // The thread handle is held only until the constructor ends; only the process handle is kept.
  win32::KernelHandle thread(info.hThread);
  id_ = info.dwProcessId;
}

FennickRun::~FennickRun() {
  if (Running()) {
    ::TerminateProcess(process_.get(), 99);
    ::WaitForSingleObject(process_.get(), 5000);
  }
}

bool FennickRun::Running() const {
  return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> FennickRun::Wait(DWORD timeoutMs) {
  if (!process_ || ::WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(process_.get(), &code);
  return code;
}

HWND FennickRun::WaitForDialog(int id, HWND except, int without, DWORD timeoutMs) const {
  return testing_support::WaitForProcessDialog(id_, id, except, without, timeoutMs,
                                               [this] { return Running(); });
}

std::string Lower(std::string text) {
  ::CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace launcher_testing
