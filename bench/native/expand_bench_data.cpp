// The data of the expansion benchmark: component files of varied sizes (a
// few large, many small, together about 100 MB expanded), compressed with
// our compressor into OUT/INSTALL_/..., the server catalogue OUT/versions.ini
// with a time stamp for each, and OUT/list.txt with one relative Windows
// path per line.   expand_bench_data OUT
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "szdd.h"

namespace {

// Bytes that compress like program files: repeated fragments mixed with noise.
std::vector<uint8_t> ComponentBytes(size_t size, std::mt19937& generator) {
  static const std::string fragments[] = {"PrinterDriver", "\x00\x00\x00\x00", "GetProcAddress",
                                          "\x8B\x45\x08\x50\xE8", "colour profile ", "\xFF\xFF"};
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (generator() % 4 == 0) {
      for (int i = 0; i < 8 && bytes.size() < size; ++i) bytes.push_back(static_cast<uint8_t>(generator()));
    } else {
      const std::string& f = fragments[generator() % 6];
      for (char c : f) {
        if (bytes.size() == size) break;
        bytes.push_back(static_cast<uint8_t>(c));
      }
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: expand_bench_data OUT\n");
    return 2;
  }
  std::string out = argv[1];
  mkdir(out.c_str(), 0755);
  mkdir((out + "/INSTALL_").c_str(), 0755);
  std::vector<size_t> sizes = {24u << 20, 16u << 20, 12u << 20, 8u << 20};  // 60 MB in four
  for (int i = 0; i < 40; ++i) sizes.push_back(512u << 10);                  // 20 MB in 40
  std::mt19937 generator(11);
  for (int i = 0; i < 1600; ++i) sizes.push_back(1024 + generator() % 24576);  // ~20 MB in 1600

  std::ofstream catalogue(out + "/versions.ini", std::ios::binary);
  std::ofstream list(out + "/list.txt", std::ios::binary);
  catalogue << "[Install]\r\n";
  size_t total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string folder = "SUB" + std::to_string(i % 8);
    mkdir((out + "/INSTALL_/" + folder).c_str(), 0755);
    std::string name = "FILE" + std::to_string(i) + ".DLL";
    char missing = 0;
    std::string packedName = szdd::CompressedName(name, &missing);
    std::vector<uint8_t> packed = szdd::Compress(ComponentBytes(sizes[i], generator), missing);
    std::ofstream file(out + "/INSTALL_/" + folder + "/" + packedName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    catalogue << "Install\\" << name << "=1.0.0." << i << ";" << (125911584000000000ull + i * 10000000ull)
              << ";" << sizes[i] << ";0\r\n";
    list << "INSTALL_\\" << folder << "\\" << packedName << "\n";
    total += sizes[i];
  }
  std::printf("%zu files, %zu bytes\n", sizes.size(), total);
  return 0;
}
