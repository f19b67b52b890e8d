#include "catalogue/copy_list.h"

#include <windows.h>

#include "catalogue/catalogue_reader.h"
#include "catalogue/directory_map.h"
#include "win32/files.h"
#include "win32/security.h"

namespace catalogue {

void BuildCopyList(env::RunEnvironment environment, TextList& copyList, const std::string& setName,
                   const std::string& targetFolder, std::FILE* catalogueFile, std::FILE* directoryMapFile,
                   const UnsafePathReport& report) {
  copyList.push_back("directories.ini");
  copyList.push_back("versions.ini");
  TextList directories;
  if (!ExpandDirectoryMap(directoryMapFile, setName, environment.Language(), environment.GetOsKind(),
                          directories))
    return;
  // The client's files go into an installation folder: its levels get
  // Program Files' kind of list.
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  for (const auto& directory : directories) {
    if (!AcceptPath(directory, report)) continue;
    // A folder that cannot be made shows later, when its files are copied.
    win32::CreateFolder(targetFolder + "\\" + directory, {.security = security.Attributes()});
    TextList keys;
    ReadSectionKeys(directory, catalogueFile, keys);  // reverse file order
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
      if (AcceptKey(*key, directory, report)) copyList.push_front(*key);
  }
}

}  // namespace catalogue
