// Times ExpandComponentFiles over the benchmark's component files and, for
// the share of the per-file work, the bare LZ library copy of the same
// files. Prints one line per pass; bench/run compares the first with
// libmspack.   expand_bench DATA_FOLDER
#include <windows.h>
#include <lzexpand.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "catalogue/text_list.h"
#include "env/run_environment.h"
#include "install/expand_components.h"
#include "transfer/error_report.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Deletes the plain files in INSTALL\SUB0 to SUB7 under work and keeps the folders. Directory
// entries, including "." and "..", are skipped, and a folder that cannot be listed is passed over.
void RemoveExpanded(const std::string& work) {
  for (int i = 0; i < 8; ++i) {
    std::string folder = work + "INSTALL\\SUB" + std::to_string(i) + "\\";
    WIN32_FIND_DATAA entry{};
    win32::FindHandle find(::FindFirstFileA((folder + "*").c_str(), &entry));
    if (!find) continue;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ::DeleteFileA((folder + entry.cFileName).c_str());
    } while (::FindNextFileA(find.get(), &entry));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: expand_bench DATA_FOLDER\n");
    return 2;
  }
  // The trailing backslash lets each list entry be appended directly as a relative path.
  std::string work = std::string(argv[1]) + "\\";
  catalogue::TextList list;
  std::ifstream listFile(work + "list.txt");
  for (std::string line; std::getline(listFile, line);) list.push_back(line);
  ::CreateDirectoryA((work + "INSTALL").c_str(), nullptr);
  // The target folders must exist before LZOpenFileA with OF_CREATE runs in pass 1. A failure on
  // an existing folder is ignored.
  for (int i = 0; i < 8; ++i)
    ::CreateDirectoryA((work + "INSTALL\\SUB" + std::to_string(i)).c_str(), nullptr);

  env::RunEnvironment run;
  run.SetWorkFolder(work);
  run.SetCopyLogFile(work + "webcopy.log");
  transfer::ErrorReport report(work + "quorvex.log");
  report.SetQuiet(true);

  // Pass 1, the bare library: open, copy, close each file, nothing else.
  RemoveExpanded(work);
  // Pass 1's output byte count is reused for pass 2's MB/s, so both lines divide the same figure.
  uint64_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& entry : list) {
    // substr(8) drops the first eight characters ("INSTALL_"), and the last character then becomes
    // 'L'. For example, "INSTALL_\SUB3\FILE7.DL_" becomes work+"INSTALL\SUB3\FILE7.DLL".
    std::string source = work + entry, target = work + "INSTALL" + entry.substr(8);
    target.back() = 'L';
    OFSTRUCT open{};
    // LZOpenFileA takes a writable name, hence data() on non-const strings.
    win32::LzFile from(::LZOpenFileA(source.data(), &open, OF_READ));
    win32::LzFile to(::LZOpenFileA(target.data(), &open, OF_CREATE));
    // LZCopy returns a negative code on error, and such a file adds nothing to bytes.
    LONG copied = ::LZCopy(from.get(), to.get());
    if (copied > 0) bytes += static_cast<uint64_t>(copied);
  }
  double lzSeconds = Seconds(start);
  std::printf("LZCopy alone: %zu files, %.1f MB in %.3f s: %.1f MB/s\n", list.size(), bytes / 1e6,
              lzSeconds, bytes / 1e6 / lzSeconds);

  // Pass 2, the real operation with copy log, catalogue look-ups and times.
  RemoveExpanded(work);
  // Creates the copy log if it is missing and then deletes it, so pass 2 starts with no copy log.
  win32::AppendText(run.CopyLogFile(), "");
  ::DeleteFileA(run.CopyLogFile().c_str());
  start = std::chrono::steady_clock::now();
  // The callback answers false for every value it receives.
  bool ok = install::ExpandComponentFiles(run, list, [](DWORD) { return false; }, report);
  double seconds = Seconds(start);
  if (!ok) {
    std::fprintf(stderr, "expand_bench: ExpandComponentFiles failed\n");
    return 1;
  }
  // The MB figure is pass 1's LZCopy total, not a count reported by ExpandComponentFiles.
  std::printf("ExpandComponentFiles: %zu files, %.1f MB in %.3f s: %.1f MB/s\n", list.size(),
              bytes / 1e6, seconds, bytes / 1e6 / seconds);

  // Where the per-file time goes: each step alone over every file.
  auto step = [&](const char* name, const std::function<void(const std::string&, const std::string&)>& action) {
    auto begin = std::chrono::steady_clock::now();
    for (const std::string& entry : list) {
      std::string target = run.WorkFolder() + "INSTALL" + entry.substr(8);
      target.back() = 'L';
      action(run.WorkFolder() + entry, target);
    }
    std::printf("  %-28s %7.3f ms per file\n", name, Seconds(begin) * 1000 / list.size());
  };
  step("GetExpandedNameA", [](const std::string& source, const std::string&) {
    char expanded[MAX_PATH];
    std::string buffer = source;
    ::GetExpandedNameA(buffer.data(), expanded);
  });
  step("header read", [](const std::string& source, const std::string&) {
    win32::FileHandle file(::CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    char header[14];
    DWORD read = 0;
    ::ReadFile(file.get(), header, sizeof header, &read, nullptr);
  });
  step("CreateDirectoryA", [](const std::string&, const std::string& target) {
    ::CreateDirectoryA(win32::FolderOf(target).c_str(), nullptr);
  });
  std::string stepLog = work + "step.log";
  step("copy-log line", [&](const std::string&, const std::string& target) {
    // The logged text is the target relative to work, e.g. "INSTALL\SUB3\FILE7.DLL".
    win32::AppendText(stepLog, target.substr(work.size()) + "\n");
  });
  // Uses OPEN_EXISTING, so it depends on the expanded files from pass 2 still being present.
  step("SetFileTime", [](const std::string&, const std::string& target) {
    FILETIME time{1, 1};
    win32::FileHandle file(::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ::SetFileTime(file.get(), nullptr, nullptr, &time);
  });
  // Runs last: OF_CREATE creates the targets afresh and truncates the expanded files that the
  // earlier steps open.
  step("LZOpenFileA both, LZClose", [](const std::string& source, const std::string& target) {
    OFSTRUCT open{};
    std::string s = source, t = target;
    win32::LzFile from(::LZOpenFileA(s.data(), &open, OF_READ));
    win32::LzFile to(::LZOpenFileA(t.data(), &open, OF_CREATE));
  });
  ::DeleteFileA(stepLog.c_str());
  return 0;
}
