// A program that carries a seam only tests may use, named like one of ours.
#include <cstdio>
#include <string>

namespace win32 {
__attribute__((noinline)) void SetOwnerLookupForTests(const std::string& lookup) {
  std::puts(lookup.c_str());
}
}  // namespace win32

int main() {
  win32::SetOwnerLookupForTests("");
  return 0;
}
