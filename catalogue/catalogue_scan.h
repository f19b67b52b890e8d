#pragma once
// The two ways of reading a catalogue, on any source of lines. The readers of
// catalogue_reader.h run them on files; the index and the tests compare
// against them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_lines.h"

namespace catalogue {

// The value lookup: every occurrence of the section is searched in file
// order and the first line with the key wins. The line after a header always
// belongs to it; after that a line beginning with "[" ends the occurrence
// (it may itself start the next one). Empty lines do not end it.
std::optional<std::string> ScanForValue(CatalogueLineReader& reader, std::string_view section,
                                        std::string_view key);

// The list readers: the raw lines of the first occurrence only. The line
// after the header always belongs to it, even when it begins with "["; an
// empty line ends the section (an empty first line still belongs to it), and
// after the first line so does a line beginning with "[". False when the section is missing or the
// source failed; `lines` is then unchanged.
bool ScanSectionLines(CatalogueLineReader& reader, std::string_view section,
                      std::vector<std::string>& lines);

}  // namespace catalogue
