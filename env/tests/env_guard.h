/*
 * Takes its snapshot in the constructor and writes it back in the destructor. Copying is deleted,
 * so each snapshot is restored by exactly one object.
 */
#pragma once
// Restores TMP, TEMP and the current folder after a test changes them.
#include <windows.h>

#include <optional>
#include <string>

class ProcessStateGuard {
 public:
  ProcessStateGuard() : tmp_(Get("TMP")), temp_(Get("TEMP")) {
    char buffer[MAX_PATH];
    DWORD n = ::GetCurrentDirectoryA(MAX_PATH, buffer);
    current_.assign(buffer, n);
  }
  ~ProcessStateGuard() {
    Set("TMP", tmp_);
    Set("TEMP", temp_);
    ::SetCurrentDirectoryA(current_.c_str());
  }
  ProcessStateGuard(const ProcessStateGuard&) = delete;
  ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

  // An empty optional deletes the variable, so one that was absent at the start is absent again
  // afterwards.
  static void Set(const char* name, const std::optional<std::string>& value) {
    ::SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
  }

 private:
  static std::optional<std::string> Get(const char* name) {
    char buffer[32768];
    DWORD n = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // A return of 0, or one at least the buffer's size, is recorded as nullopt.
    if (n == 0 || n >= sizeof buffer) return std::nullopt;
    return std::string(buffer, n);
  }
  std::optional<std::string> tmp_, temp_;
  std::string current_;
};
