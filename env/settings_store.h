#pragma once
// The settings store: the only way any part of the client touches the
// registry. Every operation takes the root key as its last argument and never
// reports an error; the result says all that callers use.
#include <windows.h>

#include <string>

namespace env {

// The client's own key under HKEY_LOCAL_MACHINE.
inline constexpr const char* kSettingsKey = "software\\quorvex\\drevon";

// Text of a value; empty when the key or value is missing or unreadable. The
// value's type is ignored; the text ends at the first NUL or the data's end.
std::string ReadTextValue(const std::string& subKey, const std::string& valueName, HKEY root);
// The same on another machine's registry (RegConnectRegistryA).
std::string ReadRemoteTextValue(const std::string& machine, const std::string& subKey,
                                const std::string& valueName, HKEY root);
// Stores text as REG_SZ with its terminating NUL, creating the key if needed.
bool WriteTextValue(const std::string& subKey, const std::string& valueName,
                    const std::string& text, HKEY root);
// Stores a REG_DWORD, creating the key if needed.
bool WriteNumberValue(const std::string& subKey, const std::string& valueName, DWORD number,
                      HKEY root);
// The first byte of the value's data, 0..255; -1 when absent, unreadable or
// without data.
int ReadSmallNumber(const std::string& subKey, const std::string& valueName, HKEY root);

// Shorthands for the client's own key under HKEY_LOCAL_MACHINE.
inline std::string ReadSetting(const std::string& name) {
  return ReadTextValue(kSettingsKey, name, HKEY_LOCAL_MACHINE);
}
inline bool WriteSetting(const std::string& name, const std::string& text) {
  return WriteTextValue(kSettingsKey, name, text, HKEY_LOCAL_MACHINE);
}

}  // namespace env
