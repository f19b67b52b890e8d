/* A stand-in for the remote-access library, for the dial-up tests. Loaded in
 * place of the system's through WINEDLLOVERRIDES="rasapi32=n,b" when it lies
 * beside the test program.
 *
 * QV_RAS_CONNECTIONS  the active connections' handles, decimal, separated by
 *                     commas ("101,202"); unset or empty: none; "overflow":
 *                     more connections than any table holds (the call fails
 *                     with ERROR_BUFFER_TOO_SMALL and reports 25).
 * QV_RAS_LOG          a file that receives one line per call:
 *                     "enum size=<first entry's size> bytes=<buffer bytes>"
 *                     and "hangup <handle>".
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define RAS_ENTRY_SIZE 412
#define ERROR_BUFFER_TOO_SMALL_RAS 603

static void LogLine(const char* line) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QV_RAS_LOG", path, sizeof path);
  FILE* f;
  if (n == 0 || n >= sizeof path) return;
  f = fopen(path, "ab");
  if (!f) return;
  fputs(line, f);
  fputs("\n", f);
  fclose(f);
}

#ifndef QV_RAS_WITHOUT_ENUM
DWORD __stdcall RasEnumConnectionsA(void* table, DWORD* bytes, DWORD* count) {
  char list[1024];
  char line[128];
  DWORD size = 0;
  DWORD n = 0;
  DWORD needed;
  char* cursor;
  if (!table || !bytes || !count) return ERROR_INVALID_PARAMETER;
  memcpy(&size, table, sizeof size);
  sprintf(line, "enum size=%lu bytes=%lu", (unsigned long)size, (unsigned long)*bytes);
  LogLine(line);
  if (size != RAS_ENTRY_SIZE) return 632; /* ERROR_INVALID_SIZE */
  if (GetEnvironmentVariableA("QV_RAS_CONNECTIONS", list, sizeof list) == 0) list[0] = '\0';
  if (strcmp(list, "overflow") == 0) {
    *count = 25;
    *bytes = 25 * RAS_ENTRY_SIZE;
    return ERROR_BUFFER_TOO_SMALL_RAS;
  }
  for (cursor = list; *cursor;) {
    unsigned long handle = strtoul(cursor, &cursor, 10);
    needed = (n + 1) * RAS_ENTRY_SIZE;
    if (needed > *bytes) {
      *bytes = needed;
      return ERROR_BUFFER_TOO_SMALL_RAS;
    }
    {
      BYTE* entry = (BYTE*)table + n * RAS_ENTRY_SIZE;
      HANDLE h = (HANDLE)(ULONG_PTR)handle;
      DWORD entrySize = RAS_ENTRY_SIZE;
      memset(entry, 0, RAS_ENTRY_SIZE);
      memcpy(entry, &entrySize, sizeof entrySize);
      memcpy(entry + sizeof(DWORD), &h, sizeof h);
      sprintf((char*)entry + 8, "Line %lu", handle);
    }
    ++n;
    while (*cursor == ',' || *cursor == ' ') ++cursor;
  }
  *count = n;
  *bytes = n * RAS_ENTRY_SIZE;
  return 0;
}
#endif

DWORD __stdcall RasHangUpA(HANDLE connection) {
  char line[64];
  sprintf(line, "hangup %lu", (unsigned long)(ULONG_PTR)connection);
  LogLine(line);
  return 0;
}
