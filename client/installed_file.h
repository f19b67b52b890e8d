#pragma once
// The line the installed catalogue gets for a file of a set the installation
// never had a section for: the file that lies in the installation, as it is.
#include <optional>
#include <string>
#include <string_view>

namespace client {

// The catalogue value of folder + key (catalogue::ValueForFileOnDisk with
// `listedValue`, the line of the catalogue that lists the key): that line
// when the file is the listed copy, else the file's own version resource,
// last-write time, size and CRC, read as the publisher reads them. Nothing
// when no file is there or it cannot be read.
std::optional<std::string> InstalledFileValue(const std::string& folder, const std::string& key,
                                              std::string_view listedValue);

}  // namespace client
