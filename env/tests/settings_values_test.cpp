/*
 * Tests the accessors for the client's settings under env::kSettingsKey in HKEY_LOCAL_MACHINE.
 * SetUp saves the raw type and bytes of each value in kNames, and TearDown writes them back, or
 * deletes a value that was absent. The tests can then remove or overwrite values freely. They
 * check the default fallbacks, the port parse, the frequency, the switch-off flag and the
 * next-year value.
 */
#include "env/settings_values.h"

#include <gtest/gtest.h>

#include <optional>

#include "env/settings_store.h"
#include "win32/handles.h"

namespace {

// Saves the client's values a test touches and puts them back after it.
class ClientSettings : public ::testing::Test {
 protected:
  // Every value a test changes must be listed here. A value written but not listed would keep the
  // test's data after the run.
  static constexpr const char* kNames[] = {"ServerName", "Username", "Password", "Port",
                                           "Frequency",  "Disable",  "NextYearRun"};
  void SetUp() override {
    // saved_[i] belongs to kNames[i]. Restore relies on this pairing.
    for (const char* name : kNames) saved_.push_back(Read(name));
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kNames); ++i) Restore(kNames[i], saved_[i]);
  }

  struct Raw {
    DWORD type;
    std::string bytes;
  };
  // The first query gets the type and size, and the second fills the bytes. Any nonzero result
  // means the value is absent. The raw bytes, including any NUL, are kept so Restore writes back
  // exactly what was there.
  static std::optional<Raw> Read(const char* name) {
    win32::RegKey key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, env::kSettingsKey, 0, KEY_READ, key.put()))
      return std::nullopt;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size)) return std::nullopt;
    std::string bytes(size, '\0');
    ::RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()),
                       &size);
    return Raw{type, bytes};
  }
  static void Restore(const char* name, const std::optional<Raw>& raw) {
    win32::RegKey key;
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, env::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, key.put(), nullptr);
    // The key is created if it is missing, so a value saved before the test can always be put
    // back.
    if (raw)
      ::RegSetValueExA(key.get(), name, 0, raw->type,
                       reinterpret_cast<const BYTE*>(raw->bytes.data()),
                       static_cast<DWORD>(raw->bytes.size()));
    else
      ::RegDeleteValueA(key.get(), name);
  }
  static void Remove(const char* name) { Restore(name, std::nullopt); }

  std::vector<std::optional<Raw>> saved_;
};

// A missing value and an empty value both fall back to the defaults.
TEST_F(ClientSettings, AccountTextsFallBackToTheirDefaultsWhenMissingOrEmpty) {
  for (const char* name : {"ServerName", "Username", "Password"}) Remove(name);
  EXPECT_EQ(env::ServerNameSetting(), env::kDefaultServerName);
  EXPECT_EQ(env::UserNameSetting(), "nczxxptp");
  EXPECT_EQ(env::PasswordSetting(), "mirtol");
  for (const char* name : {"ServerName", "Username", "Password"}) env::WriteSetting(name, "");
  EXPECT_EQ(env::ServerNameSetting(), env::kDefaultServerName);
  EXPECT_EQ(env::UserNameSetting(), "nczxxptp");
  EXPECT_EQ(env::PasswordSetting(), "mirtol");
  env::WriteSetting("ServerName", "127.0.0.1");
  env::WriteSetting("Username", "someone");
  EXPECT_EQ(env::ServerNameSetting(), "127.0.0.1");
  EXPECT_EQ(env::UserNameSetting(), "someone");
}

TEST_F(ClientSettings, PortFrequencyAndSwitchOff) {
  struct PortCase {
    std::optional<std::string> stored;
    int expected;
  } ports[] = {{"8080", 8080}, {"abc", 80}, {"", 80}, {std::nullopt, 80}};
  for (const PortCase& c : ports) {
    if (c.stored)
      env::WriteSetting("Port", *c.stored);
    else
      Remove("Port");
    EXPECT_EQ(env::ProxyPortSetting(), c.expected) << c.stored.value_or("(absent)");
  }

  Remove("Frequency");
  EXPECT_EQ(env::SettingNumber("Frequency"), -1);
  // An absent frequency reads as -1 at the raw level, and FrequencySetting turns that into 1.
  EXPECT_EQ(env::FrequencySetting(), 1);
  env::WriteNumberValue(env::kSettingsKey, "Frequency", 2, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(env::FrequencySetting(), 2);

  Remove("Disable");
  EXPECT_FALSE(env::UpdatesSwitchedOff());
  // Disable is stored as text: "1" switches updates off and "0" does not.
  env::WriteSetting("Disable", "1");
  EXPECT_TRUE(env::UpdatesSwitchedOff());
  env::WriteSetting("Disable", "0");
  EXPECT_FALSE(env::UpdatesSwitchedOff());

  Remove("NextYearRun");
  // An absent value reads as 0, the DecimalValue fallback.
  EXPECT_EQ(env::SettingDecimal("NextYearRun"), 0);
  env::WriteSetting("NextYearRun", "2027");
  EXPECT_EQ(env::SettingDecimal("NextYearRun"), 2027);
}

}  // namespace
