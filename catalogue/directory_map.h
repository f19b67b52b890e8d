#pragma once
// Directory sets of directories.ini turned into the directory names of this
// system and language: "$(LANGUAGE)" and "$(OS)" replaced, and driver
// directories listed once per driver folder that the system can use.
#include <cstdio>
#include <string>

#include "catalogue/text_list.h"
#include "env/run_environment.h"

namespace catalogue {

// "Win95" for Windows 95/98, "WinNT_2000" for the Windows NT family, and the
// empty text for any other value.
std::string OsNameFor(env::OsKind osKind);

// The directories one set line stands for, appended to `directories`: the
// line with every "=" removed and the macros replaced, and for a directory
// containing "Drivers" on Windows NT also the "Win95" and "WinNT" forms, on
// later Windows NT the "Win2000" form as well.
void ExpandDirectoryLine(const std::string& line, const std::string& language,
                         env::OsKind osKind, TextList& directories);

// Appends the expanded directories of the set; false (and the list
// unchanged) when the set is not in the file. The file is rewound first and
// left open.
bool ExpandDirectoryMap(std::FILE* directoryMap, const std::string& setName,
                        const std::string& language, env::OsKind osKind, TextList& directories);

}  // namespace catalogue
