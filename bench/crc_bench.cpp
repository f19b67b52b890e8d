// Times FileCrcText on one file (best of three) and prints its throughput,
// the CRC text, and the process's peak memory, which must not grow with the
// file. bench/run compares the figure with zlib's.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "catalogue/file_crc.h"
#include "win32/files.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: crc_bench FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  auto size = win32::EntrySize(path);
  if (!size) {
    std::fprintf(stderr, "crc_bench: %s not found\n", path.c_str());
    return 1;
  }
  double best = 1e300;
  std::string text;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto start = std::chrono::steady_clock::now();
    text = catalogue::FileCrcText(path);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  // The table method alone, as processors without carry-less multiply run it.
  double tableBest = 1e300;
  std::vector<unsigned char> buffer(256 * 1024);
  for (int attempt = 0; attempt < 3; ++attempt) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) break;
    auto start = std::chrono::steady_clock::now();
    uint32_t crc = catalogue::kCrcInitial;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
      crc = catalogue::Crc32UpdateTables(crc, buffer.data(), n);
    std::fclose(file);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < tableBest) tableBest = seconds;
    if (catalogue::FormatCrcText(~crc) != text) std::printf("table method disagrees!\n");
  }
  std::printf("table method alone (16 tables, 256 KB reads): %.0f MB/s\n",
              static_cast<double>(*size) / 1e6 / tableBest);

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
  std::printf("FileCrcText: %.0f MB in %.3f s: %.0f MB/s, crc \"%s\", peak working set %.1f MB\n",
              static_cast<double>(*size) / 1e6, best, static_cast<double>(*size) / 1e6 / best,
              text.c_str(), static_cast<double>(memory.PeakWorkingSetSize) / 1e6);
  return 0;
}
