#pragma once
// Readers of the catalogue files versions.ini, directories.ini and
// tempvers.ini. The file-name forms open the file, read it from the start
// and close it; the open-file forms rewind the file first and leave it open
// (open it with "rb"). A file that cannot be opened or read gives "not
// found" and leaves the list unchanged.
#include <cstdio>
#include <optional>
#include <string>

#include "catalogue/text_list.h"

namespace catalogue {

// The value of a key, searched in every occurrence of the section.
std::optional<std::string> GetCatalogueValue(const std::string& section, const std::string& key,
                                             const std::string& fileName);

// Appends the raw lines of the first occurrence of the section.
bool ReadCatalogueSection(const std::string& section, const std::string& fileName,
                          TextList& lines);
bool ReadCatalogueSection(const std::string& section, std::FILE* file, TextList& lines);

// Appends the section's lines with every "=" removed and every "$(LANGUAGE)"
// replaced by the language; "$(OS)" is left as it is.
bool ReadDirectoryList(const std::string& section, const std::string& directoryMapFile,
                       const std::string& language, TextList& directories);

// Inserts the key of each line of the section at the head of the list, so
// the list holds them in reverse file order.
bool ReadSectionKeys(const std::string& section, const std::string& catalogueFile, TextList& keys);
bool ReadSectionKeys(const std::string& section, std::FILE* file, TextList& keys);

// The text of one directory-map line as ReadDirectoryList gives it.
std::string DirectoryListLine(const std::string& line, const std::string& language);

}  // namespace catalogue
