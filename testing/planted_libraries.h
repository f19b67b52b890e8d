#pragma once
// Makes Wine prefer libraries found beside one program over its own, as
// Windows prefers the program's folder for libraries it does not know, for
// the life of the object. Wine takes a child's load order from its own start
// environment and the registry, not from WINEDLLOVERRIDES set by this
// process: the per-program setting (HKCU\Software\Wine\AppDefaults\<program>
// \DllOverrides) is what reaches the program under test.
#include <windows.h>

#include <initializer_list>
#include <string>

namespace testing_support {

class PlantedLibraryPreference {
 public:
  // `program`: the file name ("Cadrelle.exe"); `libraries`: names without
  // ".dll".
  PlantedLibraryPreference(const std::string& program, std::initializer_list<const char*> libraries)
      : key_("Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides") {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
      return;
    static const char kOrder[] = "native,builtin";
    for (const char* library : libraries)
      ok_ &= ::RegSetValueExA(key, library, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder),
                              sizeof kOrder) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    created_ = true;
  }
  ~PlantedLibraryPreference() {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, key_.substr(0, key_.rfind('\\')).c_str());
  }
  PlantedLibraryPreference(const PlantedLibraryPreference&) = delete;
  PlantedLibraryPreference& operator=(const PlantedLibraryPreference&) = delete;

  bool Set() const { return created_ && ok_; }

 private:
  std::string key_;
  bool created_ = false;
  bool ok_ = true;
};

}  // namespace testing_support
