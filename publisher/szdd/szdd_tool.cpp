// szdd: the publisher's SZDD compressor on the command line.
//   szdd compress FILE [OUTPUT]   OUTPUT defaults to the compressed name
//                                 beside FILE (readme.txt -> readme.tx_)
//   szdd expand FILE OUTPUT       our own checking expander
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "szdd.h"

namespace {

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened fails here. An empty file reads as no bytes and succeeds.
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int Usage() {
  std::fprintf(stderr, "usage: szdd compress FILE [OUTPUT]\n       szdd expand FILE OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Both commands need at least the input path.
  if (argc < 3) return Usage();
  std::string command = argv[1], input = argv[2];
  std::vector<uint8_t> bytes;
  if (!ReadAll(input, bytes)) {
    std::fprintf(stderr, "szdd: cannot read %s\n", input.c_str());
    return 1;
  }
  // A fourth argument replaces the derived output name, but the missing character is still taken
  // from the input's name.
  if (command == "compress" && argc <= 4) {
    char missing = 0;
    std::string output = szdd::CompressedName(input, &missing);
    if (argc == 4) output = argv[3];
    // The header stores the length in 32 bits, so larger inputs are refused before compressing.
    if (bytes.size() > 0xFFFFFFFFull) {
      std::fprintf(stderr, "szdd: %s is larger than the format's 4 GB\n", input.c_str());
      return 1;
    }
    if (!WriteAll(output, szdd::Compress(bytes, missing))) {
      std::fprintf(stderr, "szdd: cannot write %s\n", output.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "expand" && argc == 4) {
    std::vector<uint8_t> expanded;
    // A damaged file still gets what could be expanded written out, and the exit status is 1.
    bool whole = szdd::Expand(bytes.data(), bytes.size(), expanded);
    if (!whole) std::fprintf(stderr, "szdd: %s is damaged\n", input.c_str());
    if (!WriteAll(argv[3], expanded)) {
      std::fprintf(stderr, "szdd: cannot write %s\n", argv[3]);
      return 1;
    }
    return whole ? 0 : 1;
  }
  return Usage();
}
