#pragma once
// Checks of the proxy server text of the connection settings.
#include <string>

namespace dialogs {

// True for a host name (its first character is a letter) or a dotted IPv4
// address of four groups 0..255 that are not all zero. Refuses the empty
// text, digits followed by letters, a leading dot, a trailing dot or hyphen.
bool ValidateProxyHost(const std::string& text);

// True when the text may be used as the proxy host: not empty, none of the
// characters ':', '/', '=' (the port has its own field) and a valid host.
bool IsUsableProxyText(const std::string& text);

// True for a port text that names a port 1..65535.
bool IsUsablePortText(const std::string& text);

}  // namespace dialogs
