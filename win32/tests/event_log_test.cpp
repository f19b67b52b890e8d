// The Application log as the program writes it: the exact call (Wine keeps
// no log, so the system's functions are stood in for in this process), the
// source's registration, and the message table the client carries for it.
#include "win32/event_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/import_patch.h"
#include "testing/scratch.h"
#include "win32/handles.h"

namespace {

using win32::EventKind;

// What the last registration and report received through the patched imports; it is compared field
// by field after each WriteEvent.
struct Call {
  std::string source;
  WORD type = 0;
  WORD category = 0;
  DWORD id = 0;
  std::vector<std::string> strings;
  DWORD dataSize = 0;
};
// Reset by every registration, so strings from an earlier case never build up.
Call last;
// The only handle the report and deregister functions accept, so WriteEvent must pass on exactly
// the handle the registration returned.
HANDLE const kSource = reinterpret_cast<HANDLE>(0x5150);
bool deregistered = false;

HANDLE WINAPI StandInRegister(LPCSTR server, LPCSTR source) {
  last = {};
  last.source = source ? source : "";
  // A named server gets a null handle; only a local registration succeeds.
  return server ? nullptr : kSource;
}
BOOL WINAPI StandInReport(HANDLE log, WORD type, WORD category, DWORD id, PSID, WORD count,
                          DWORD dataSize, LPCSTR* strings, LPVOID) {
  // Any other handle fails the report, which would make WriteEvent's result false.
  if (log != kSource) return FALSE;
  last.type = type;
  last.category = category;
  last.id = id;
  last.dataSize = dataSize;
  // Copies each of the count strings; the test expects exactly one, the text unchanged.
  for (WORD i = 0; i < count; ++i) last.strings.push_back(strings[i]);
  return TRUE;
}
BOOL WINAPI StandInDeregister(HANDLE log) {
  deregistered = log == kSource;
  return TRUE;
}

TEST(EventLog, OneEventOfTheKindWithTheTextAsItsOneString) {
  testing_support::ImportPatch registerSource("advapi32.dll", "RegisterEventSourceA",
                                              reinterpret_cast<const void*>(&StandInRegister));
  testing_support::ImportPatch report("advapi32.dll", "ReportEventA",
                                      reinterpret_cast<const void*>(&StandInReport));
  testing_support::ImportPatch deregister("advapi32.dll", "DeregisterEventSource",
                                          reinterpret_cast<const void*>(&StandInDeregister));
  ASSERT_TRUE(registerSource.Ok() && report.Ok() && deregister.Ok());
  struct Case {
    EventKind kind;
    WORD type;
    DWORD id;
  } cases[] = {
      {EventKind::Information, EVENTLOG_INFORMATION_TYPE, 0x40000001},
      {EventKind::Warning, EVENTLOG_WARNING_TYPE, 0x80000002},
      {EventKind::Error, EVENTLOG_ERROR_TYPE, 0xC0000003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Reset for each case, so true afterwards proves this WriteEvent deregistered the handle it
    // was given.
    deregistered = false;
    // The "%" in the text shows that it reaches the log as the event's string, untouched.
    EXPECT_TRUE(win32::WriteEvent("Cadrelle", c.kind, "what happened: 100%"));
    EXPECT_EQ(last.source, "Cadrelle");
    EXPECT_EQ(last.type, c.type);
    EXPECT_EQ(last.category, 0);
    // Each kind must report under its own message id from the table.
    EXPECT_EQ(last.id, c.id);
    EXPECT_EQ(last.strings, std::vector<std::string>{"what happened: 100%"});
    EXPECT_EQ(last.dataSize, 0u);
    EXPECT_TRUE(deregistered) << "the source handle is let go";
  }
}

// Returns an empty string when the value cannot be read; type receives the value's registry type.
std::string StringValue(HKEY key, const char* name, DWORD* type) {
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  if (::RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return {};
  return buffer;
}

TEST(EventLog, TheSourceIsRegisteredOnceWithTheProgramsMessageTable) {
  // The process id in the source name keeps concurrent runs from sharing a key; the key is deleted
  // before and after.
  const std::string source = "CadrelleTest" + std::to_string(::GetCurrentProcessId());
  const std::string path = win32::EventSourceKey(source);
  EXPECT_EQ(path, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source);
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());

  ASSERT_TRUE(win32::RegisterEventSourceOnce(source, "C:\\Q\\Cadrelle\\Cadrelle.exe"));
  // A later start from elsewhere leaves the registration as it is.
  ASSERT_TRUE(win32::RegisterEventSourceOnce(source, "D:\\elsewhere\\Cadrelle.exe"));
  {
    win32::RegKey key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(StringValue(key.get(), "EventMessageFile", &type), "C:\\Q\\Cadrelle\\Cadrelle.exe");
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    DWORD types = 0, size = sizeof types;
    ASSERT_EQ(::RegQueryValueExA(key.get(), "TypesSupported", nullptr, &type,
                                 reinterpret_cast<BYTE*>(&types), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // TypesSupported is written as a DWORD with the value 7.
    EXPECT_EQ(types, 7u);
  }
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

// The installed program's start corrects a registration another copy made;
// any other start, or a value naming the same file, leaves it.
TEST(EventLog, OnlyTheInstalledProgramCorrectsAMessageFileNamingAnotherFile) {
  const std::string source = "CadrelleFix" + std::to_string(::GetCurrentProcessId());
  const std::string path = win32::EventSourceKey(source);
  ::SetEnvironmentVariableA("QV_EVENT_TEST_ROOT", "C:\\Q");
  // Only a start flagged as the installed program rewrites the value, and only when it names
  // another file. Plain REG_SZ values are compared too, case is ignored, and a variable is
  // expanded before the comparison.
  struct Case {
    const char* registered;  // as written before the start
    DWORD type;
    const char* program;  // the start's own path
    bool correct;          // the installed program
    const char* after;
  } cases[] = {
      {"D:\\elsewhere\\Cadrelle.exe", REG_EXPAND_SZ, "C:\\Q\\Cadrelle\\Cadrelle.exe", true,
       "C:\\Q\\Cadrelle\\Cadrelle.exe"},
      {"D:\\elsewhere\\Cadrelle.exe", REG_SZ, "C:\\Q\\Cadrelle\\Cadrelle.exe", true,
       "C:\\Q\\Cadrelle\\Cadrelle.exe"},
      {"D:\\elsewhere\\Cadrelle.exe", REG_EXPAND_SZ, "E:\\usb\\Cadrelle.exe", false,
       "D:\\elsewhere\\Cadrelle.exe"},
      {"c:\\q\\CADRELLE\\cadrelle.exe", REG_EXPAND_SZ, "C:\\Q\\Cadrelle\\Cadrelle.exe", true,
       "c:\\q\\CADRELLE\\cadrelle.exe"},
      {"%QV_EVENT_TEST_ROOT%\\Cadrelle\\Cadrelle.exe", REG_EXPAND_SZ,
       "C:\\Q\\Cadrelle\\Cadrelle.exe", true, "%QV_EVENT_TEST_ROOT%\\Cadrelle\\Cadrelle.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registered) + " from " + c.program);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    {
      win32::RegKey key;
      ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, key.put(), nullptr),
                ERROR_SUCCESS);
      ASSERT_EQ(::RegSetValueExA(key.get(), "EventMessageFile", 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.registered),
                                 static_cast<DWORD>(std::strlen(c.registered) + 1)),
                ERROR_SUCCESS);
    }
    // The third argument says whether this start is the installed program.
    EXPECT_TRUE(win32::RegisterEventSourceOnce(source, c.program, c.correct));
    win32::RegKey key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(StringValue(key.get(), "EventMessageFile", &type), c.after);
  }
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
  ::SetEnvironmentVariableA("QV_EVENT_TEST_ROOT", nullptr);
}

// The ids the program reports under are the messages of its own table, each
// the event's string as it stands.
TEST(EventLog, TheClientCarriesAMessageForEveryKind) {
  const std::string client = testing_support::DistFolder() + "\\Cadrelle\\Cadrelle.exe";
  // Loaded as a data file, so the client's message table can be read without running its code.
  win32::Module module(::LoadLibraryExA(client.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(module) << client;
  for (EventKind kind : {EventKind::Information, EventKind::Warning, EventKind::Error}) {
    char insert[] = "the text as written";
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(insert)};
    char text[256] = {};
    // With an argument array, %1 in the message becomes the insert. The result must be exactly the
    // insert followed by a line break, so each message consists of its insert alone.
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module.get(),
        win32::EventIdOf(kind), 0x409, text, sizeof text, reinterpret_cast<va_list*>(inserts));
    EXPECT_EQ(std::string(text, n), "the text as written\r\n") << win32::EventIdOf(kind);
  }
}

}  // namespace
