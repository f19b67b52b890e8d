#pragma once
// The CRC text of a file and the check of a download against its catalogue
// entry. Called on the download worker threads: each call has its own file
// handle and buffer, and the tables are constant.
#include <cstdint>
#include <string>

#include "catalogue/catalogue_index.h"

namespace catalogue {

// "%8x" of the file's CRC-32. The length comes from the file's directory
// entry; a missing file, one that cannot be opened, or one shorter or longer
// than its entry said gives seven blanks and "0", the text of an empty file.
std::string FileCrcText(const std::string& path);

// True when the CRC text of folder + key equals, character for character,
// the CRC field of the key's entry in the catalogue. The entry is looked up
// in `section` when that is exactly "Root", otherwise in the key's directory
// part (the key up to its last backslash).
bool VerifyFileCrc(const std::string& catalogueFile, const std::string& section,
                   const std::string& folder, const std::string& key);
// The same check against a catalogue read once: a download step checks every
// file it fetches against one catalogue that does not change meanwhile, and
// re-reading it per file would cost a whole file read each time.
bool VerifyFileCrc(const CatalogueIndex& catalogue, const std::string& section,
                   const std::string& folder, const std::string& key);

// The size the key's entry lists (looked up as VerifyFileCrc looks it up):
// the most a download of the key may hold. 0 without an entry, whose file
// could never pass its check anyway.
uint64_t ListedSize(const CatalogueIndex& catalogue, const std::string& section,
                    const std::string& key);

}  // namespace catalogue
