#pragma once
// The offer, when the client is done with the server, to hang up the
// machine's dial-up connections. It cannot know which one the client used,
// so it offers to hang up every active one.
#include <windows.h>

#include <string>

namespace transfer {

// The connection table given to RasEnumConnectionsA: entries of the
// structure size of the Windows 95 and NT 4.0 form.
inline constexpr DWORD kRasConnectionSize = 412;
inline constexpr DWORD kRasTableEntries = 20;

// Loads "rasapi32.dll" from the system folder (nothing happens without it), lists the active
// connections and, when there are any and the user agrees (confirmation
// template 142, strings 1065 and 1066), hangs them all up in the order the
// system listed them. Frees the library again. A library without
// RasEnumConnectionsA is reported in a message box.
void OfferHangUp();

// Which remote-access library OfferHangUp loads: a name, from the system
// folder (the default, "rasapi32.dll"), or a path. Tests name their stand-in.
void SetRemoteAccessLibrary(std::string nameOrPath);

}  // namespace transfer
