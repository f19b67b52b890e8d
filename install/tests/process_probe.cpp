// A stand-in program for the process-runner tests. It appends what it was
// given to "<its own path>.log": the command line exactly as received and
// its current folder. Switches it honours anywhere on the line:
//   /X:n   exit with code n (decimal, may be negative)
//   /P:ms  sleep that long before ending
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long NumberAfter(const char* line, const char* switchText, long fallback) {
  const char* at = std::strstr(line, switchText);
  return at ? std::strtol(at + std::strlen(switchText), nullptr, 10) : fallback;
}

}  // namespace

int main() {
  const char* line = ::GetCommandLineA();
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  char folder[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, folder);

  std::string log = std::string(self) + ".log";
  if (FILE* file = std::fopen(log.c_str(), "ab")) {
    std::fprintf(file, "line=%s\ncwd=%s\n", line, folder);
    std::fclose(file);
  }
  long pause = NumberAfter(line, "/P:", 0);
  if (pause > 0) ::Sleep(static_cast<DWORD>(pause));
  return static_cast<int>(NumberAfter(line, "/X:", 0));
}
