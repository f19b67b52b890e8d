// A stand-in resource library for tests: on load it appends its own path to
// the file named by QV_PROBE_LOG, so a test can see which copy was loaded.
#include <windows.h>

#include "win32/handles.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char log[MAX_PATH], path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("QV_PROBE_LOG", log, sizeof log);
    DWORD m = ::GetModuleFileNameA(instance, path, sizeof path);
    if (n > 0 && n < sizeof log && m > 0 && m < sizeof path) {
      win32::FileHandle file(::CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) {
        DWORD written;
        ::WriteFile(file.get(), path, m, &written, nullptr);
        ::WriteFile(file.get(), "\r\n", 2, &written, nullptr);
      }
    }
  }
  return TRUE;
}
