#pragma once
// Which text the progress dialog shows for a WinINet status notification,
// and how the notification's information goes into it.
#include <cstddef>
#include <string>

namespace transfer {

// The resource string id shown for a WinINet status code (1031 for codes
// without a text of their own).
unsigned StatusStringId(unsigned long status);

// True for the notifications whose information is a text: a host name, an
// address or a URL. The others carry numbers or structures.
bool StatusCarriesText(unsigned long status);

// The information of a notification as text: at most `length` bytes, up to
// the first NUL; empty when it holds control characters or is absurdly long.
std::string StatusInfoText(const char* info, size_t length);

// The shown text: when `resourceText` holds "%s" it is formatted like printf
// with `info` as the only argument ("%%" gives "%", a second "%s" gives
// nothing, other directives stay as they are); otherwise it is used unchanged.
std::string FormatStatusText(const std::string& resourceText, const std::string& info);

}  // namespace transfer
