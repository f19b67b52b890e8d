#pragma once
// Whether the server's entry of a component file is newer than the local one.
//
// A higher server version always wins and a lower one never does; the file
// time decides only between version texts that are equal character for
// character. A server version beginning with the capital "N" (an unversioned
// file, written "NA") is not compared by numbers, so it wins only on time
// against the very same text.
//
// Versions are compared by numbers, not text. A version is split at "." and
// each part converted like the other numbers of an entry (its leading number;
// none gives 0). Versions with fewer or more than four parts compare part by
// part with missing parts counting as 0: "1.0.0.0.1" is above "1.0.0.0", and
// a local "NA" counts as 0 against a numbered server version, which therefore
// replaces it unless it is itself all zeros.
#include <string_view>

#include "catalogue/catalogue_entry.h"

namespace catalogue {

// Negative, zero or positive as `a` is below, equal to or above `b`.
int CompareVersionNumbers(std::string_view a, std::string_view b);

bool ServerEntryIsNewer(const CatalogueEntry& server, const CatalogueEntry& local);

}  // namespace catalogue
