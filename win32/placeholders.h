#pragma once
// Fills the placeholders of a translated text. Such a text is never a printf
// format: a translator's stray "%" (a "%d", "50%", one "%s" too many) would
// make vsnprintf read arguments that were never passed.
#include <initializer_list>
#include <string>

namespace win32 {

// Each "%s" takes the next value (none left: nothing); "%%" gives "%"; any
// other "%" stays as it is. The values are put in as they are, never read
// as formats themselves.
std::string FillPlaceholders(const std::string& text, std::initializer_list<std::string> values);

}  // namespace win32
