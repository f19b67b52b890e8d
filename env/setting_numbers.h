#pragma once
// Numbers that the settings store keeps as decimal text.
#include <string>

namespace env {

// Scans the text like "%d": leading white space, an optional sign, digits.
// A text that does not begin with a number leaves `previous` (so a "Port"
// of "abc" keeps the default 80).
int ScanDecimal(const std::string& text, int previous);

// Decimal conversion: optional sign and leading digits; no digits give 0
// ("Disable", "NextYearRun", "NextMonthRun", "NextDayRun").
int DecimalValue(const std::string& text);

}  // namespace env
