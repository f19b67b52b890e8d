/*
 * Registers the program as an Application log source and writes events under it.
 * RegisterEventSourceOnce reads the source's key with query access only, through MessageFileOf. It
 * creates or rewrites the key only when EventMessageFile is missing or, with `correct` set, names
 * another file. WriteEvent opens the source anew for each report, maps the kind to an event type
 * and a message-table id, and passes the text as the single insertion string.
 */
#include "win32/event_log.h"

#include <optional>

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

// The registered message file, environment variables expanded; nothing
// when there is none.
std::optional<std::string> MessageFileOf(HKEY key) {
  // The first query passes no buffer and only learns the type and size. A size of 0 or 1 holds at
  // most a NUL, so it counts as no file.
  DWORD type = 0, size = 0;
  if (::RegQueryValueExA(key, "EventMessageFile", nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size <= 1)
    return std::nullopt;
  std::string value(size, '\0');
  if (::RegQueryValueExA(key, "EventMessageFile", nullptr, &type,
                         reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The stored data may or may not end in a NUL. Cutting at the first NUL gives the text either
  // way, because std::string keeps its own terminator past the copied bytes.
  value.resize(::lstrlenA(value.c_str()));
  if (value.empty()) return std::nullopt;
  if (type != REG_EXPAND_SZ) return value;
  char expanded[MAX_PATH * 2] = {};
  DWORD n = ::ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof expanded);
  // ExpandEnvironmentStringsA returns the size it needs, terminator included. 0 means failure and
  // more than the buffer means it did not fit; both fall back to the unexpanded value.
  return n > 0 && n <= sizeof expanded ? std::string(expanded) : value;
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
  // A value outside the three enumerators is reported as an error.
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

bool RegisterEventSourceOnce(const std::string& source, const std::string& messageFile,
                             bool correct) {
  const std::string path = EventSourceKey(source);
  RegKey key;
  // Query access is enough to confirm a matching registration, so that case succeeds without write
  // rights to HKLM.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) ==
      ERROR_SUCCESS) {
    std::optional<std::string> registered = MessageFileOf(key.get());
    // Paths compare as the file system does: without regard to case.
    if (registered && (!correct || ::lstrcmpiA(registered->c_str(), messageFile.c_str()) == 0))
      return true;
  }
  // The read-only handle is closed first. RegCreateKeyExA then opens the existing key, or makes a
  // new one, with set access.
  key.reset();
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  // The size counts the terminating NUL. REG_EXPAND_SZ lets the path hold %variables%, which
  // MessageFileOf expands on reading.
  return ::RegSetValueExA(key.get(), "EventMessageFile", 0, REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE*>(messageFile.c_str()),
                          static_cast<DWORD>(messageFile.size() + 1)) == ERROR_SUCCESS &&
         ::RegSetValueExA(key.get(), "TypesSupported", 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&types), sizeof types) == ERROR_SUCCESS;
}

bool WriteEvent(const std::string& source, EventKind kind, const std::string& text) {
  // The source is registered and deregistered around each report, so no handle is kept between
  // events.
  EventSource log(::RegisterEventSourceA(nullptr, source.c_str()));
  if (!log) return false;
  const char* strings[] = {text.c_str()};
  return ::ReportEventA(log.get(), EventTypeOf(kind), 0, EventIdOf(kind), nullptr, 1, 0, strings,
                        nullptr) != FALSE;
}

}  // namespace win32
