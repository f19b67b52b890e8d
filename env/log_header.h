#pragma once
// The dated header line that each start writes to the event log.
#include <ctime>
#include <string>

namespace env {

// "----- Saturday, December 05, 2026 - 09:04:07 -----" in the current C
// locale's day and month names; no line end.
std::string FormatLogHeader(const std::tm& when);

}  // namespace env
