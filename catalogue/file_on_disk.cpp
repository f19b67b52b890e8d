#include "catalogue/file_on_disk.h"

#include "catalogue/catalogue_entry.h"

namespace catalogue {

// Keeps the listed value when its size and CRC match the file on disk. Otherwise it builds a new
// "version;time;size;crc" value, with "NA" standing for an empty version.
std::string ValueForFileOnDisk(std::string_view listedValue, const FileOnDisk& file) {
  const CatalogueEntry listed(listedValue);
  if (listed.Size() >= 0 && static_cast<uint64_t>(listed.Size()) == file.size &&
      listed.Crc() == file.crc)
    return std::string(listedValue);
  return (file.version.empty() ? std::string("NA") : file.version) + ";" +
         std::to_string(file.fileTime) + ";" + std::to_string(file.size) + ";" + file.crc;
}

}  // namespace catalogue
