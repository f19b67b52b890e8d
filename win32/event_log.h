#pragma once
// The Windows Application event log under an event source of the program's
// own: registered once (an administrator's start), then one event per
// report. The program file carries the message table the source names, whose
// messages are "%1": the event's one string is its whole text.
#include <windows.h>

#include <string>

namespace win32 {

enum class EventKind { Information, Warning, Error };

// The registry key of an Application log source.
std::string EventSourceKey(const std::string& source);

// The event type and the message-table id for the kind (the ids of the
// program's message table; the type bits of each id match its kind).
WORD EventTypeOf(EventKind kind);
DWORD EventIdOf(EventKind kind);

// Makes the source's key with EventMessageFile = `messageFile` and
// TypesSupported = 7 when the key or its message file is missing. An
// existing registration is left as it is, unless `correct` (the start is
// the installed program) and its EventMessageFile names another file: then
// it is rewritten to `messageFile`, so that a registration made by a copy
// run from elsewhere does not keep the log's texts pointing there. Needs
// write access to HKLM (an elevated start): false when the key cannot be
// made or corrected.
bool RegisterEventSourceOnce(const std::string& source, const std::string& messageFile,
                             bool correct = false);

// One event with `text`; false when the log did not take it.
bool WriteEvent(const std::string& source, EventKind kind, const std::string& text);

}  // namespace win32
