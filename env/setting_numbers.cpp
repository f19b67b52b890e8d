/*
 * Converts settings text to int with the C library: sscanf keeps a given fallback, while atoi
 * gives 0.
 */
#include "env/setting_numbers.h"

#include <cstdio>
#include <cstdlib>

namespace env {

int ScanDecimal(const std::string& text, int previous) {
  int value = previous;
  if (std::sscanf(text.c_str(), "%d", &value) != 1) return previous;
  return value;
}

int DecimalValue(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace env
