// Times the selection (SelectComponents + ListComponentFiles) on generated
// server and local catalogues of growing size. Prints one line per size and,
// last, how the cost grew from 10,000 to 40,000 keys (4 means linear).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/entry_decision.h"
#include "catalogue/update_selection.h"
#include "win32/files.h"

namespace {

// Sections per catalogue; keys are split evenly across them.
constexpr int kDirectories = 300;

// A per-process folder under the temp path. n is the length GetTempPathA wrote, and a backslash is
// added when the path lacks one.
std::string TempFolder() {
  char temp[MAX_PATH];
  DWORD n = ::GetTempPathA(MAX_PATH, temp);
  std::string base(temp, n);
  if (base.empty() || base.back() != '\\') base += '\\';
  return base + "qv-selection-bench-" + std::to_string(::GetCurrentProcessId()) + "\\";
}

// True only when every byte was written and the close succeeded.
bool WriteText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return (std::fclose(file) == 0) && ok;
}

// For example, 7 gives "Install\Part7".
std::string Directory(int d) { return "Install\\Part" + std::to_string(d); }

// Server and local catalogues of `keys` keys over kDirectories directories.
// The local one differs as an installed catalogue does: some files older,
// some missing, headers in another case, each section split in two.
void WriteCatalogues(const std::string& work, const std::string& install, int keys) {
  // Seeded with the key count, so a given size produces the same catalogues on every run.
  std::mt19937 random(static_cast<unsigned>(keys));
  std::string server = "[Root]\r\nversions.ini=NA;200;1000;1234abcd\r\n";
  std::string local = "[ROOT]\r\nversions.ini=NA;100;1000;1234abcd\r\n";
  std::string map = "[Install_]\r\n";
  // The last directory takes the remainder. With 2500 keys, 299 directories hold 8 each (2392),
  // and the last holds 108.
  const int perDirectory = keys / kDirectories;
  int written = 0;
  for (int d = 0; d < kDirectories; ++d) {
    const std::string dir = Directory(d);
    map += dir + "=\r\n";
    server += "[" + dir + "]\r\n";
    std::string localFirst = "[" + dir + "]\r\n", localSecond = "[" + dir + "]\r\n";
    // The second local header becomes upper case, e.g. "[INSTALL\PART7]".
    for (auto& c : localSecond) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int count = d == kDirectories - 1 ? keys - written : perDirectory;
    for (int k = 0; k < count; ++k, ++written) {
      std::string key = dir + "\\file" + std::to_string(k) + ".dll";
      int build = static_cast<int>(random() % 20);
      server += key + "=1.0.0." + std::to_string(build) + ";125911584000000000;" +
                std::to_string(1000 + random() % 100000) + ";" + " 5e70b99\r\n";
      // Roughly 5% of keys (roll 0–4) are left out of the local catalogue. Rolls 5–14 get a build
      // one lower, except build 0, which max keeps at 0. The rest match the server build.
      int roll = static_cast<int>(random() % 100);
      if (roll < 5) continue;  // not installed
      int localBuild = roll < 15 ? std::max(0, build - 1) : build;
      std::string line = key + "=1.0.0." + std::to_string(localBuild) + ";125911584000000000;1000; 5e70b99\r\n";
      (k % 2 ? localSecond : localFirst) += line;
    }
    local += localFirst + localSecond;
  }
  WriteText(work + "versions.ini", server);
  WriteText(work + "directories.ini", map);
  WriteText(install + "versions.ini", local);
}

// The selection as first written: every key looked up again in both files.
bool LiteralSelection(const env::RunEnvironment& environment, const std::string& merged,
                      catalogue::TextList& selected, int64_t& total) {
  using namespace catalogue;
  TextList directories;
  // Returns false when the directory list cannot be read. Otherwise it returns true once any key
  // is selected.
  if (!ReadDirectoryList("Install_", environment.WorkFolder() + "directories.ini",
                         environment.Language(), directories))
    return false;
  const std::string server = environment.WorkFolder() + "versions.ini";
  const std::string local = environment.InstallFolder() + "versions.ini";
  bool any = false;
  for (const auto& directory : directories) {
    AppendCatalogueLine(merged, SectionHeaderLine(directory));
    TextList keys;
    ReadSectionKeys(directory, server, keys);
    for (const auto& key : keys)
      if (CompareCatalogueEntry(server, local, directory, key, total, environment.CopyLogFile(), merged)) {
        selected.push_back(key);
        any = true;
      }
  }
  return any;
}

struct Timing {
  double milliseconds;
  size_t selected;
  size_t listed;
};

// Writes fresh catalogues, then times the selection: three attempts, or one for the literal form.
// The merged file and copy log are deleted before each attempt so every attempt starts empty.
Timing Run(const std::string& root, int keys, bool literal) {
  const std::string work = root + "work\\", install = root + "install\\";
  ::CreateDirectoryA(work.c_str(), nullptr);
  ::CreateDirectoryA(install.c_str(), nullptr);
  WriteCatalogues(work, install, keys);
  env::RunEnvironment environment;
  environment.SetWorkFolder(work);
  environment.SetInstallFolder(install);
  environment.SetLanguage("ENGLISH");
  environment.SetCopyLogFile(root + "webcopy.log");
  const std::string merged = root + "tempvers.ini";
  Timing best{1e300, 0, 0};
  for (int attempt = 0; attempt < (literal ? 1 : 3); ++attempt) {
    ::DeleteFileA(merged.c_str());
    ::DeleteFileA(environment.CopyLogFile().c_str());
    catalogue::TextList listed, selected;
    int64_t total = 0;
    auto start = std::chrono::steady_clock::now();
    if (literal) {
      LiteralSelection(environment, merged, selected, total);
    } else {
      // ListComponentFiles is timed together with SelectComponents. In the literal form it is not
      // run, so listed stays 0.
      catalogue::ListComponentFiles(work, listed, "Install_", "ENGLISH");
      catalogue::SelectComponents(environment, merged, selected, "Install_", total);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The counts kept are those of the fastest attempt.
    if (ms < best.milliseconds) best = {ms, selected.size(), listed.size()};
  }
  return best;
}

}  // namespace

int main() {
  const std::string root = TempFolder();
  ::CreateDirectoryA(root.c_str(), nullptr);
  std::printf("selection: %d directories, best of 3 runs, SelectComponents + ListComponentFiles\n",
              kDirectories);
  double at10000 = 0, at40000 = 0;
  for (int keys : {2500, 10000, 40000}) {
    Timing t = Run(root, keys, false);
    std::printf("  %6d keys: %9.1f ms  (%zu selected, %zu listed)\n", keys, t.milliseconds,
                t.selected, t.listed);
    if (keys == 10000) at10000 = t.milliseconds;
    if (keys == 40000) at40000 = t.milliseconds;
  }
  std::printf("literal re-reading selection (SelectComponents only), for comparison:\n");
  double literal1250 = 0, literal2500 = 0;
  // The literal form runs only at small sizes. Doubling the keys, a ratio near 2 would mean linear
  // cost.
  for (int keys : {1250, 2500}) {
    Timing t = Run(root, keys, true);
    std::printf("  %6d keys: %9.1f ms  (%zu selected)\n", keys, t.milliseconds, t.selected);
    (keys == 1250 ? literal1250 : literal2500) = t.milliseconds;
  }
  std::printf("literal cost ratio 2500/1250: %.1f\n", literal2500 / literal1250);
  // Removes the five files that Run writes. RemoveDirectoryA then succeeds only on folders that
  // are left empty.
  for (const char* name : {"work\\versions.ini", "work\\directories.ini", "install\\versions.ini",
                           "tempvers.ini", "webcopy.log"})
    ::DeleteFileA((root + name).c_str());
  ::RemoveDirectoryA((root + "work").c_str());
  ::RemoveDirectoryA((root + "install").c_str());
  ::RemoveDirectoryA(root.c_str());
  // The key count grows fourfold from 10,000 to 40,000, so 4.00 means cost grew in proportion.
  std::printf("selection cost ratio 40000/10000: %.2f\n", at40000 / at10000);
  return 0;
}
