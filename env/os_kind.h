#pragma once
#include <string>

#include "env/run_environment.h"

namespace env {

// The operating-system family from the registry of the given machine (the
// empty name means this machine): VersionNumber present means Windows 95/98,
// CurrentVersion "4.0" means Windows NT 4.0, anything else a later NT.
OsKind DetectOsKind(const std::string& machine);

// Windows Vista or later (CurrentVersion 6.0 and up, from the same key):
// no WinHelp any more, and a program that needs elevation neither starts
// from the Run list nor from a Task Scheduler 1.0 work item. Tests make a
// system report XP (5.1) or Vista (6.0) through that value.
bool IsVistaOrLater(const std::string& machine);

}  // namespace env
