#pragma once
// The list of the client's own files to copy into the folder the user chose,
// and the folders they go to.
#include <cstdio>
#include <string>

#include "catalogue/safe_path.h"
#include "catalogue/text_list.h"
#include "env/run_environment.h"

namespace catalogue {

// Appends "directories.ini" and "versions.ini" at the tail of `copyList`,
// then for each directory of the set (ExpandDirectoryMap with the language
// and system of `environment`) creates target + "\" + directory and inserts
// its keys at the head of the list. The list ends up holding the last
// directory's keys first, each directory's keys in reverse file order, and
// the two catalogue files last. The two files are open and stay open.
// Unsafe directories (no folder is created) and keys are skipped and reported.
void BuildCopyList(env::RunEnvironment environment, TextList& copyList, const std::string& setName,
                   const std::string& targetFolder, std::FILE* catalogueFile, std::FILE* directoryMapFile,
                   const UnsafePathReport& report = {});

}  // namespace catalogue
