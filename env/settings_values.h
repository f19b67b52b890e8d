#pragma once
// Typed reads of the client's own settings, with the defaults that apply
// when a value is absent, unreadable or empty. Every read goes to the
// registry at once: nothing is cached.
#include <string>

namespace env {

inline constexpr const char* kDefaultServerName = "updates.quorvex.com";
inline constexpr const char* kDefaultUserName = "nczxxptp";
inline constexpr const char* kDefaultPassword = "mirtol";
inline constexpr int kDefaultProxyPort = 80;
inline constexpr int kDefaultFrequency = 1;  // every four weeks

// The text of a value, or `fallback` when it reads empty.
std::string SettingOr(const std::string& name, const std::string& fallback);

// A number kept as a REG_DWORD, read as its first byte; -1 when absent.
int SettingNumber(const std::string& name);
// A number kept as decimal text ("Disable", "NextYearRun", ...); 0 when
// absent or not a number.
int SettingDecimal(const std::string& name);

std::string ServerNameSetting();  // "ServerName"
std::string UserNameSetting();    // "Username"
std::string PasswordSetting();    // "Password"
// "Port", scanned like "%d" over the default 80.
int ProxyPortSetting();
// "Frequency": 0 weekly, 1 every four weeks, 2 every twelve weeks; absent
// reads as 1.
int FrequencySetting();
// "Disable" reads 1: automatic updating is switched off.
bool UpdatesSwitchedOff();

}  // namespace env
