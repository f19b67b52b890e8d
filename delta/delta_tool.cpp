// qvdelta: the patch library on the command line, for the maker and the
// bench (native only).
//   qvdelta make BASE TARGET PATCH
//   qvdelta apply BASE PATCH OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "delta/delta.h"

namespace {

// False when the file cannot be opened or a read fails; an empty file gives no bytes and true.
bool ReadAll(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // Exit status 2 means wrong arguments, 1 a failure with its problem on stderr, and 0 success.
  if (argc != 5 || (command != "make" && command != "apply")) {
    std::fprintf(stderr, "usage: qvdelta make BASE TARGET PATCH\n       qvdelta apply BASE PATCH OUT\n");
    return 2;
  }
  std::string problem;
  if (command == "apply") {
    // apply works on the files directly; make reads both inputs into memory first.
    if (delta::ApplyPatchFile(argv[2], argv[3], argv[4], problem)) return 0;
    std::fprintf(stderr, "qvdelta: %s\n", problem.c_str());
    return 1;
  }
  std::vector<uint8_t> base, target, patch;
  if (!ReadAll(argv[2], base) || !ReadAll(argv[3], target)) {
    std::fprintf(stderr, "qvdelta: cannot read %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  if (!delta::MakePatch(base, target, patch, problem)) {
    std::fprintf(stderr, "qvdelta: %s\n", problem.c_str());
    return 1;
  }
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(patch.data()), static_cast<std::streamsize>(patch.size()));
  // The flush check also catches an output that could not be opened, since the stream is already
  // failed.
  if (!out.flush()) {
    std::fprintf(stderr, "qvdelta: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
