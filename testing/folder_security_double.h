#pragma once
// Access lists for tests: Wine keeps none and reports one owner for every
// file, so the tests give the installation folder check the lists of a real
// Windows through its source, for the files and folders that exist here.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "env/installation_folder.h"
#include "env/path_text.h"

namespace testing_support {

// Windows 10's C:\Program Files: only TrustedInstaller, SYSTEM and
// Administrators may change it.
inline constexpr char kTrustedSddl[] =
    "O:BAD:PAI(A;;FA;;;SY)(A;OICIIO;GA;;;SY)(A;;FA;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
    "(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)";
// A folder made with Explorer under Windows 10's C:\: Authenticated Users
// may modify it.
inline constexpr char kUnsafeSddl[] =
    "O:BAD:AI(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)"
    "(A;OICIID;0x1200a9;;;BU)";

class FakeFolderSecurity : public env::FolderSecuritySource {
 public:
  // Every existing entry gets `fallback` unless `lists` names it (by its
  // path in upper case, without a final "\").
  std::string fallback = kTrustedSddl;
  std::map<std::string, std::string> lists;
  mutable std::vector<std::string> reads;  // every path read, in order

  void Set(const std::string& path, const std::string& sddl) { lists[Key(path)] = sddl; }

  env::LevelState Read(const std::string& path) const override {
    reads.push_back(path);
    env::LevelState level;
    level.path = path;
    const std::string entry = path.size() > 3 ? env::StripTrailing(path, '\\') : path;
    level.exists = ::GetFileAttributesA(entry.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!level.exists) return level;
    auto found = lists.find(Key(path));
    level.security = env::ParseSddl(found != lists.end() ? found->second : fallback);
    return level;
  }
  // No system folder: nobody counts as owning the system already.
  std::string SystemFolder() const override { return {}; }

  bool WasRead(const std::string& path) const {
    for (const std::string& read : reads)
      if (Key(read) == Key(path)) return true;
    return false;
  }

 private:
  static std::string Key(const std::string& path) {
    return env::ToUpper(path.size() > 3 ? env::StripTrailing(path, '\\') : path);
  }
};

}  // namespace testing_support
