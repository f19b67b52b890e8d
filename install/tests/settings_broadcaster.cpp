// A stand-in for an installer that announces changed settings the way many
// do: a broadcast with SendMessage, which returns only when every top-level
// window has answered. Its one argument, when given, is a file it first
// writes its process id into, so that a test can end it if nobody answers.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc > 1) {
    if (FILE* file = std::fopen(argv[1], "wb")) {
      std::fprintf(file, "%lu", ::GetCurrentProcessId());
      std::fclose(file);
    }
  }
  ::SendMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                 reinterpret_cast<LPARAM>("Environment"));
  return 5;
}
