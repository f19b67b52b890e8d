#pragma once
#include <string>

#include "env/run_environment.h"

namespace env {

// The operating-system family from the registry of the given machine (the
// empty name means this machine): VersionNumber present means Windows 95/98,
// CurrentVersion "4.0" means Windows NT 4.0, anything else a later NT.
OsKind DetectOsKind(const std::string& machine);

}  // namespace env
