// Another program that gets in the way of a file, for the tests:
//   file_holder hold <path> <ms> <event>
//     opens the file without sharing, sets the named event, keeps it open
//     for <ms> milliseconds (0: until it is ended), closes it, exits 0;
//     exits with the system's code when the file will not open.
//   file_holder write <path>
//     opens the file for writing (sharing everything) and closes it again;
//     exits 0, or with the system's code when it will not open.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "hold") == 0) {
    HANDLE file = ::CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    if (ready) ::SetEvent(ready);
    const DWORD ms = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
    ::Sleep(ms == 0 ? INFINITE : ms);
    ::CloseHandle(file);
    if (ready) ::CloseHandle(ready);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    HANDLE file = ::CreateFileA(argv[2], GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    ::CloseHandle(file);
    return 0;
  }
  return 87;  // ERROR_INVALID_PARAMETER
}
