/* A stand-in for the programs the launcher starts (the update client, the
   first-time installer) in tests. It appends one line to the file named by
   QV_RECORD_LOG (or, without that variable, "<its own file>.log": a program
   started by another process, such as the desktop's shell, does not get
   the test's variables): its own file, "|", the command line it got, "|",
   its current folder. When QV_RECORD_HOLD names an event, it then waits for that
   event (at most a minute) before it ends, so that a test can keep it
   running. */
#include <windows.h>

static void Append(HANDLE file, const char* text) {
  DWORD written;
  WriteFile(file, text, lstrlenA(text), &written, NULL);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show) {
  char log[MAX_PATH], self[MAX_PATH], folder[MAX_PATH], hold[MAX_PATH];
  (void)instance;
  (void)previous;
  (void)arguments;
  (void)show;
  DWORD n = GetEnvironmentVariableA("QV_RECORD_LOG", log, sizeof log);
  DWORD m = GetModuleFileNameA(NULL, self, sizeof self);
  if (n == 0 && m > 0 && m + 4 < sizeof log) {
    lstrcpyA(log, self);
    lstrcatA(log, ".log");
    n = m + 4;
  }
  DWORD f = GetCurrentDirectoryA(sizeof folder, folder);
  if (n == 0 || n >= sizeof log || m == 0 || m >= sizeof self || f == 0 || f >= sizeof folder)
    return 3;
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 4;
  Append(file, self);
  Append(file, "|");
  Append(file, GetCommandLineA());
  Append(file, "|");
  Append(file, folder);
  Append(file, "\r\n");
  CloseHandle(file);

  DWORD h = GetEnvironmentVariableA("QV_RECORD_HOLD", hold, sizeof hold);
  if (h > 0 && h < sizeof hold) {
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, hold);
    if (release) {
      WaitForSingleObject(release, 60000);
      CloseHandle(release);
    }
  }
  return 0;
}
