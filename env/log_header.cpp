/*
 * Formats a broken-down time as the event log's dated header line.
 */
#include "env/log_header.h"

namespace env {

std::string FormatLogHeader(const std::tm& when) {
  char buffer[256];
  size_t n = std::strftime(buffer, sizeof buffer, "----- %A, %B %d, %Y - %H:%M:%S -----", &when);
  return std::string(buffer, n);
}

}  // namespace env
