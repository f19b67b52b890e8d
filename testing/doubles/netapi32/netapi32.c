/* A stand-in for the network services library's schedule calls, for the
 * network-job tests. Loaded in place of the system's through
 * WINEDLLOVERRIDES="netapi32=n,b" when it lies beside the test program. The
 * jobs live in a file, as the library is loaded and freed for each call.
 *
 * QV_NETAPI_JOBS        the job file: one line per job,
 *                       "<id> <time> <days of month> <days of week> <flags> <command>"
 *                       (the command in the ANSI code page).
 * QV_NETAPI_DEL_RESULT  when set, NetScheduleJobDel answers this decimal
 *                       code and deletes nothing.
 * QV_NETAPI_LOG         a file that receives one line per call: "add <id>",
 *                       "enum", "del <lowest> <highest>", "free".
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  DWORD_PTR JobTime;
  DWORD DaysOfMonth;
  UCHAR DaysOfWeek;
  UCHAR Flags;
  LPWSTR Command;
} AtInfo;

typedef struct {
  DWORD JobId;
  DWORD_PTR JobTime;
  DWORD DaysOfMonth;
  UCHAR DaysOfWeek;
  UCHAR Flags;
  LPWSTR Command;
} AtEnum;

#define MAX_JOBS 64
#define NERR_JOB_NOT_FOUND 3806

typedef struct {
  DWORD id, time, daysOfMonth, daysOfWeek, flags;
  char command[512];
} Job;

static int Variable(const char* name, char* value, DWORD size) {
  DWORD n = GetEnvironmentVariableA(name, value, size);
  return n > 0 && n < size;
}

static void LogLine(const char* line) {
  char path[MAX_PATH];
  FILE* f;
  if (!Variable("QV_NETAPI_LOG", path, sizeof path)) return;
  f = fopen(path, "ab");
  if (!f) return;
  fprintf(f, "%s\n", line);
  fclose(f);
}

static int ReadJobs(Job* jobs) {
  char path[MAX_PATH];
  char line[700];
  int count = 0;
  FILE* f;
  if (!Variable("QV_NETAPI_JOBS", path, sizeof path)) return 0;
  f = fopen(path, "rb");
  if (!f) return 0;
  while (count < MAX_JOBS && fgets(line, sizeof line, f)) {
    Job* job = &jobs[count];
    int used = 0;
    line[strcspn(line, "\r\n")] = 0;
    if (sscanf(line, "%lu %lu %lu %lu %lu %n", &job->id, &job->time, &job->daysOfMonth,
               &job->daysOfWeek, &job->flags, &used) < 5)
      continue;
    lstrcpynA(job->command, line + used, sizeof job->command);
    ++count;
  }
  fclose(f);
  return count;
}

static void WriteJobs(const Job* jobs, int count) {
  char path[MAX_PATH];
  FILE* f;
  int i;
  if (!Variable("QV_NETAPI_JOBS", path, sizeof path)) return;
  f = fopen(path, "wb");
  if (!f) return;
  for (i = 0; i < count; ++i)
    fprintf(f, "%lu %lu %lu %lu %lu %s\n", jobs[i].id, jobs[i].time, jobs[i].daysOfMonth,
            jobs[i].daysOfWeek, jobs[i].flags, jobs[i].command);
  fclose(f);
}

DWORD __stdcall NetScheduleJobAdd(LPCWSTR server, BYTE* buffer, DWORD* jobId) {
  static Job jobs[MAX_JOBS + 1];
  const AtInfo* info = (const AtInfo*)buffer;
  int count = ReadJobs(jobs);
  DWORD next = 1;
  int i;
  char line[64];
  (void)server;
  if (count >= MAX_JOBS) return ERROR_NOT_ENOUGH_MEMORY;
  for (i = 0; i < count; ++i)
    if (jobs[i].id >= next) next = jobs[i].id + 1;
  jobs[count].id = next;
  jobs[count].time = (DWORD)info->JobTime;
  jobs[count].daysOfMonth = info->DaysOfMonth;
  jobs[count].daysOfWeek = info->DaysOfWeek;
  jobs[count].flags = info->Flags;
  jobs[count].command[0] = 0;
  WideCharToMultiByte(CP_ACP, 0, info->Command, -1, jobs[count].command,
                      sizeof jobs[count].command, NULL, NULL);
  WriteJobs(jobs, count + 1);
  *jobId = next;
  sprintf(line, "add %lu", next);
  LogLine(line);
  return 0;
}

DWORD __stdcall NetScheduleJobEnum(LPCWSTR server, BYTE** buffer, DWORD preferred, DWORD* read,
                                   DWORD* total, DWORD* resume) {
  static Job jobs[MAX_JOBS];
  int count = ReadJobs(jobs);
  size_t bytes = sizeof(AtEnum) * (count ? count : 1);
  int i;
  AtEnum* entries;
  WCHAR* text;
  (void)server;
  (void)preferred;
  (void)resume;
  LogLine("enum");
  for (i = 0; i < count; ++i) bytes += (strlen(jobs[i].command) + 1) * sizeof(WCHAR);
  entries = (AtEnum*)LocalAlloc(LPTR, bytes);
  if (!entries) return ERROR_NOT_ENOUGH_MEMORY;
  text = (WCHAR*)(entries + (count ? count : 1));
  for (i = 0; i < count; ++i) {
    int length = (int)strlen(jobs[i].command) + 1;
    entries[i].JobId = jobs[i].id;
    entries[i].JobTime = jobs[i].time;
    entries[i].DaysOfMonth = jobs[i].daysOfMonth;
    entries[i].DaysOfWeek = (UCHAR)jobs[i].daysOfWeek;
    entries[i].Flags = (UCHAR)jobs[i].flags;
    entries[i].Command = text;
    MultiByteToWideChar(CP_ACP, 0, jobs[i].command, -1, text, length);
    text += length;
  }
  *buffer = (BYTE*)entries;
  *read = *total = (DWORD)count;
  return 0;
}

#ifndef QV_NETAPI_WITHOUT_DEL
DWORD __stdcall NetScheduleJobDel(LPCWSTR server, DWORD lowest, DWORD highest) {
  static Job jobs[MAX_JOBS];
  int count = ReadJobs(jobs);
  int kept = 0, i;
  char line[64];
  char forced[32];
  (void)server;
  sprintf(line, "del %lu %lu", lowest, highest);
  LogLine(line);
  if (Variable("QV_NETAPI_DEL_RESULT", forced, sizeof forced)) return (DWORD)atol(forced);
  for (i = 0; i < count; ++i)
    if (jobs[i].id < lowest || jobs[i].id > highest) jobs[kept++] = jobs[i];
  if (kept == count) return NERR_JOB_NOT_FOUND;
  WriteJobs(jobs, kept);
  return 0;
}
#endif

DWORD __stdcall NetApiBufferFree(void* buffer) {
  LogLine("free");
  LocalFree(buffer);
  return 0;
}
