/*
 * Points the machine's Common AppData shell folder value at a chosen folder while a guard lives,
 * and builds the client's private folder path below any given folder.
 */
#include "testing/common_data.h"

#include <windows.h>

namespace testing_support {
namespace {

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* kValue = "Common AppData";
// What a fresh prefix holds, put back afterwards.
constexpr const char* kDefault = "%ProgramData%";

// Writes the text with its terminating zero (size + 1); when the key will not open for writing,
// nothing changes and no error is reported.
void SetValue(const std::string& text, DWORD type) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  ::RegSetValueExA(key, kValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
  ::RegCloseKey(key);
}

}  // namespace

CommonDataFolderGuard::CommonDataFolderGuard(const std::optional<std::string>& folder) {
  if (folder)
    SetValue(*folder, REG_SZ);
  else
    SetValue(kDefault, REG_EXPAND_SZ);
}

// The default is written back whatever the value held before the guard.
CommonDataFolderGuard::~CommonDataFolderGuard() { SetValue(kDefault, REG_EXPAND_SZ); }

// For example "C:\Data" gives "C:\Data\QvxDrevon".
std::string PrivateFolderIn(const std::string& commonData) { return commonData + "\\QvxDrevon"; }

}  // namespace testing_support
