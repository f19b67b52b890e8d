/*
 * Reads each named value in the constructor. The destructor writes each one back, or deletes it if
 * it was absent. In between, Text, Number and Remove change the live key under HKEY_LOCAL_MACHINE.
 */
#pragma once
// Saves values of the client's registry key and puts them back afterwards,
// so that a test can set what the dialogs read.
#include <windows.h>

#include <string>
#include <vector>

#include "env/settings_store.h"

class SettingsGuard {
 public:
  explicit SettingsGuard(std::vector<std::string> names) {
    // Every name is read before the test changes anything, so the destructor has the first value
    // to restore.
    for (auto& name : names) saved_.push_back(Read(name));
  }
  ~SettingsGuard() {
    for (const auto& value : saved_) {
      // A value that was missing at construction is deleted, so one that the test added leaves
      // nothing behind.
      if (value.present)
        Write(value.name, value.type, value.data);
      else
        Remove(value.name);
    }
  }
  // A copy would restore the same values a second time from stale data.
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

  static void Text(const std::string& name, const std::string& text) {
    env::WriteTextValue(env::kSettingsKey, name, text, HKEY_LOCAL_MACHINE);
  }
  static void Number(const std::string& name, DWORD number) {
    env::WriteNumberValue(env::kSettingsKey, name, number, HKEY_LOCAL_MACHINE);
  }
  static void Remove(const std::string& name) {
    HKEY key;
    // If the key cannot be opened there is nothing to delete, and the failure is ignored.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, env::kSettingsKey, 0, KEY_SET_VALUE, &key) == 0) {
      ::RegDeleteValueA(key, name.c_str());
      ::RegCloseKey(key);
    }
  }

 private:
  struct Saved {
    std::string name;
    bool present = false;
    DWORD type = 0;
    std::string data;
  };
  static Saved Read(const std::string& name) {
    Saved saved;
    saved.name = name;
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, env::kSettingsKey, 0, KEY_READ, &key) != 0) return saved;
    DWORD size = 0;
    // The first query, with no buffer, gets the type and size. The second fills the data. If the
    // second fails, present stays false, and the destructor deletes the value.
    if (::RegQueryValueExA(key, name.c_str(), nullptr, &saved.type, nullptr, &size) == 0) {
      saved.data.resize(size);
      saved.present = ::RegQueryValueExA(key, name.c_str(), nullptr, &saved.type,
                                         reinterpret_cast<BYTE*>(saved.data.data()), &size) == 0;
    }
    ::RegCloseKey(key);
    return saved;
  }
  static void Write(const std::string& name, DWORD type, const std::string& data) {
    HKEY key;
    // Creating rather than opening puts the key back if a test removed it.
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, env::kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != 0)
      return;
    ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size()));
    ::RegCloseKey(key);
  }
  std::vector<Saved> saved_;
};
