/*
 * Layers the documented defaults over raw reads from the settings store; each call reads the
 * registry anew.
 */
#include "env/settings_values.h"

#include <windows.h>

#include "env/setting_numbers.h"
#include "env/settings_store.h"

namespace env {

std::string SettingOr(const std::string& name, const std::string& fallback) {
  std::string text = ReadSetting(name);
  return text.empty() ? fallback : text;
}

int SettingNumber(const std::string& name) {
  return ReadSmallNumber(kSettingsKey, name, HKEY_LOCAL_MACHINE);
}

int SettingDecimal(const std::string& name) { return DecimalValue(ReadSetting(name)); }

std::string ServerNameSetting() { return SettingOr("ServerName", kDefaultServerName); }
std::string UserNameSetting() { return SettingOr("Username", kDefaultUserName); }
std::string PasswordSetting() { return SettingOr("Password", kDefaultPassword); }

// An empty or missing Port scans nothing, so 80 stands; " 8080x" gives 8080.
int ProxyPortSetting() { return ScanDecimal(ReadSetting("Port"), kDefaultProxyPort); }

int FrequencySetting() {
  int frequency = SettingNumber("Frequency");
  // Only the -1 of an absent value falls back, so a stored byte of 0 stays 0.
  return frequency < 0 ? kDefaultFrequency : frequency;
}

// Only text reading as exactly 1 switches updating off; "2" and "abc" (0) leave it on.
bool UpdatesSwitchedOff() { return SettingDecimal("Disable") == 1; }

}  // namespace env
