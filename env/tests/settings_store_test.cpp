/*
 * Exercises the registry helpers in a key of each test's own under HKEY_CURRENT_USER. The helpers
 * read and write text, read numbers and read over a remote connection. The fixture's own raw calls
 * write data of any type and report the stored type and size, so the tests can check exactly what
 * the helpers leave behind.
 */
#include "env/settings_store.h"

#include <gtest/gtest.h>

#include "win32/handles.h"
#include "win32/resources.h"

namespace {

// Each test works in a scratch key of its own under HKEY_CURRENT_USER, so
// the operations are exercised without touching the client's real key.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep runs and tests apart. Deleting the key first drops
    // anything an earlier run with the same id left.
    key_ = win32::Format("Software\\quorvex-tests\\%lu\\%s", ::GetCurrentProcessId(), info->name());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
  }
  void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }

  bool KeyExists() const {
    win32::RegKey key;
    return ::RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  }
  void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
    win32::RegKey key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  // Passing no data buffer makes the query report only the type and the size. If the key or value
  // is missing, both stay 0.
  std::pair<DWORD, DWORD> TypeAndSize(const char* name) const {
    win32::RegKey key;
    DWORD type = 0, size = 0;
    ::RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, key.put());
    ::RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size);
    return {type, size};
  }

  std::string key_;
};

TEST_F(SettingsStore, ReadingAMissingKeyGivesEmptyTextAndCreatesNothing) {
  EXPECT_EQ(env::ReadTextValue(key_, "Username", HKEY_CURRENT_USER), "");
  EXPECT_EQ(env::ReadSmallNumber(key_, "Frequency", HKEY_CURRENT_USER), -1);
  // Reading must not create the key as a side effect.
  EXPECT_FALSE(KeyExists());
}

TEST_F(SettingsStore, TextRoundTripCreatesTheKeyAndStoresTheNul) {
  ASSERT_TRUE(env::WriteTextValue(key_, "Proxy", "gateway", HKEY_CURRENT_USER));
  EXPECT_EQ(env::ReadTextValue(key_, "Proxy", HKEY_CURRENT_USER), "gateway");
  // The size of 8 is the 7 letters of "gateway" plus its terminating NUL.
  EXPECT_EQ(TypeAndSize("Proxy"), std::make_pair(DWORD{REG_SZ}, DWORD{8}));
}

TEST_F(SettingsStore, EmptyTextIsStoredAsOneNulNotDeleted) {
  ASSERT_TRUE(env::WriteTextValue(key_, "CopyLogFile", "C:\\x.log", HKEY_CURRENT_USER));
  ASSERT_TRUE(env::WriteTextValue(key_, "CopyLogFile", "", HKEY_CURRENT_USER));
  // The value is kept, holding just the NUL, rather than being deleted.
  EXPECT_EQ(TypeAndSize("CopyLogFile"), std::make_pair(DWORD{REG_SZ}, DWORD{1}));
  EXPECT_EQ(env::ReadTextValue(key_, "CopyLogFile", HKEY_CURRENT_USER), "");
}

TEST_F(SettingsStore, NumbersAreDwordsAndReadBackAsTheirFirstByte) {
  struct Case {
    DWORD stored;
    int read;
  } cases[] = {{0, 0}, {2, 2}, {255, 255}, {300, 44}, {0x12345678, 0x78}};
  for (const Case& c : cases) {
    ASSERT_TRUE(env::WriteNumberValue(key_, "Hour", c.stored, HKEY_CURRENT_USER));
    EXPECT_EQ(TypeAndSize("Hour"), std::make_pair(DWORD{REG_DWORD}, DWORD{4}));
    EXPECT_EQ(env::ReadSmallNumber(key_, "Hour", HKEY_CURRENT_USER), c.read) << c.stored;
  }
}

TEST_F(SettingsStore, AValueWithoutDataReadsAsAbsent) {
  // A zero-length value gives -1, the same as a value that does not exist.
  SetRaw("Day", REG_BINARY, "", 0);
  EXPECT_EQ(env::ReadSmallNumber(key_, "Day", HKEY_CURRENT_USER), -1);
  EXPECT_EQ(env::ReadSmallNumber(key_, "Missing", HKEY_CURRENT_USER), -1);
}

TEST_F(SettingsStore, TextReadIgnoresTheTypeAndStopsAtTheFirstNul) {
  const char bytes[] = {'A', '0', '\0', 'x'};
  SetRaw("Raw", REG_BINARY, bytes, sizeof bytes);
  // The read stops at the first NUL, giving "A0", not the trailing x. A value with no NUL is still
  // returned whole.
  EXPECT_EQ(env::ReadTextValue(key_, "Raw", HKEY_CURRENT_USER), "A0");
  const char unterminated[] = {'a', 'b', 'c'};
  SetRaw("Open", REG_BINARY, unterminated, sizeof unterminated);
  EXPECT_EQ(env::ReadTextValue(key_, "Open", HKEY_CURRENT_USER), "abc");
}

TEST_F(SettingsStore, RemoteReadOfAnUnknownMachineGivesEmptyText) {
  ASSERT_TRUE(env::WriteTextValue(key_, "Proxy", "gateway", HKEY_CURRENT_USER));
  // A failed remote connection gives empty text, even though the value exists locally.
  EXPECT_EQ(env::ReadRemoteTextValue("\\\\no-such-machine", key_, "Proxy", HKEY_CURRENT_USER), "");
}

}  // namespace
