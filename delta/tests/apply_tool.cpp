// The client's patch reader, cross-built, on the command line: the test
// that applies the publisher's patches under Wine runs it.
//   delta_apply_tool BASE PATCH OUT
#include <cstdio>
#include <string>

#include "delta/delta.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: delta_apply_tool BASE PATCH OUT\n");
    return 2;
  }
  std::string problem;
  if (delta::ApplyPatchFile(argv[1], argv[2], argv[3], problem)) return 0;
  std::printf("refused: %s\n", problem.c_str());
  return 1;
}
