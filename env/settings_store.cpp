/*
 * Wraps the ANSI registry calls behind plain strings and simple results. Reads open the key for
 * reading and fetch the data in two steps through QueryRaw. The data is then either cut at its
 * first NUL as text or reduced to its first byte. Writes create or open the key with full access
 * and store the given bytes with the given type. Remote reads connect first and then take the same
 * path as local ones.
 */
#include "env/settings_store.h"

#include <vector>

#include "win32/handles.h"

namespace env {
namespace {

// Asks for the size, then reads exactly that many bytes; false on any failure.
bool QueryRaw(HKEY key, const std::string& valueName, std::vector<BYTE>& data) {
  DWORD size = 0;
  // The first call passes no buffer and only learns the data's size in bytes.
  if (::RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return false;
  data.assign(size, 0);
  DWORD got = size;
  if (::RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, data.data(), &got) !=
      ERROR_SUCCESS)
    return false;
  // The second call reports how many bytes it wrote; resizing to that drops an unused tail if the
  // value shrank between the two calls.
  data.resize(got);
  return true;
}

std::string TextOf(const std::vector<BYTE>& data) {
  std::string text(data.begin(), data.end());
  // REG_SZ data normally includes its terminating NUL. Cutting at the first one drops it, and data
  // with no NUL keeps every byte.
  auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::string ReadTextFrom(HKEY root, const std::string& subKey, const std::string& valueName) {
  win32::RegKey key;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
  std::vector<BYTE> data;
  if (!QueryRaw(key.get(), valueName, data)) return {};
  return TextOf(data);
}

bool WriteRaw(const std::string& subKey, const std::string& valueName, const char* keyClass,
              DWORD type, const BYTE* data, DWORD size, HKEY root) {
  win32::RegKey key;
  DWORD disposition = 0;
  // The class text is recorded only when the key is created; an existing key is opened as it
  // stands.
  if (::RegCreateKeyExA(root, subKey.c_str(), 0, const_cast<char*>(keyClass),
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                        &disposition) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExA(key.get(), valueName.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

}  // namespace

std::string ReadTextValue(const std::string& subKey, const std::string& valueName, HKEY root) {
  return ReadTextFrom(root, subKey, valueName);
}

std::string ReadRemoteTextValue(const std::string& machine, const std::string& subKey,
                                const std::string& valueName, HKEY root) {
  win32::RegKey remote;
  if (::RegConnectRegistryA(machine.c_str(), root, remote.put()) != ERROR_SUCCESS) return {};
  return ReadTextFrom(remote.get(), subKey, valueName);
}

bool WriteTextValue(const std::string& subKey, const std::string& valueName,
                    const std::string& text, HKEY root) {
  // The size counts the terminating NUL as well, so "abc" is written as 4 bytes.
  return WriteRaw(subKey, valueName, "REG_SZ", REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1), root);
}

bool WriteNumberValue(const std::string& subKey, const std::string& valueName, DWORD number,
                      HKEY root) {
  // Least significant byte first, as REG_DWORD is stored: 0x102 becomes 02 01 00 00.
  BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                   static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
  return WriteRaw(subKey, valueName, "REG_DWORD", REG_DWORD, bytes, sizeof bytes, root);
}

int ReadSmallNumber(const std::string& subKey, const std::string& valueName, HKEY root) {
  win32::RegKey key;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return -1;
  std::vector<BYTE> data;
  // A value with no data at all has no first byte: treated as absent.
  if (!QueryRaw(key.get(), valueName, data) || data.empty()) return -1;
  // data[0] is a BYTE, so the result is 0..255: a REG_DWORD of 258 (02 01 00 00) reads as 2.
  return data[0];
}

}  // namespace env
