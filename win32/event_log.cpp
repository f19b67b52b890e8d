#include "win32/event_log.h"

#include "event_messages.h"  // made by windmc from win32/event_messages.mc
#include "win32/handles.h"

namespace win32 {
namespace {

constexpr DWORD kInformationId = QV_EVENT_INFORMATION;
constexpr DWORD kWarningId = QV_EVENT_WARNING;
constexpr DWORD kErrorId = QV_EVENT_ERROR;

struct EventSourceTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DeregisterEventSource(h); }
};
using EventSource = UniqueHandle<EventSourceTraits>;

bool HasStringValue(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  return ::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
         (type == REG_SZ || type == REG_EXPAND_SZ) && size > 1;
}

}  // namespace

std::string EventSourceKey(const std::string& source) {
  return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
}

WORD EventTypeOf(EventKind kind) {
  switch (kind) {
    case EventKind::Information: return EVENTLOG_INFORMATION_TYPE;
    case EventKind::Warning: return EVENTLOG_WARNING_TYPE;
    case EventKind::Error: return EVENTLOG_ERROR_TYPE;
  }
  return EVENTLOG_ERROR_TYPE;
}

DWORD EventIdOf(EventKind kind) {
  switch (kind) {
    case EventKind::Information: return kInformationId;
    case EventKind::Warning: return kWarningId;
    case EventKind::Error: return kErrorId;
  }
  return kErrorId;
}

bool RegisterEventSourceOnce(const std::string& source, const std::string& messageFile) {
  const std::string path = EventSourceKey(source);
  RegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) ==
          ERROR_SUCCESS &&
      HasStringValue(key.get(), "EventMessageFile"))
    return true;
  key.reset();
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  return ::RegSetValueExA(key.get(), "EventMessageFile", 0, REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE*>(messageFile.c_str()),
                          static_cast<DWORD>(messageFile.size() + 1)) == ERROR_SUCCESS &&
         ::RegSetValueExA(key.get(), "TypesSupported", 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&types), sizeof types) == ERROR_SUCCESS;
}

bool WriteEvent(const std::string& source, EventKind kind, const std::string& text) {
  EventSource log(::RegisterEventSourceA(nullptr, source.c_str()));
  if (!log) return false;
  const char* strings[] = {text.c_str()};
  return ::ReportEventA(log.get(), EventTypeOf(kind), 0, EventIdOf(kind), nullptr, 1, 0, strings,
                        nullptr) != FALSE;
}

}  // namespace win32
