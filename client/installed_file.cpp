/*
 * Describes an installed file as a catalogue value. Its last-write time comes from the file
 * system, and its size, CRC and version come from one read of its bytes.
 */
#include "client/installed_file.h"

#include <windows.h>

#include "catalogue/crc32.h"
#include "catalogue/file_on_disk.h"
#include "client/run_files.h"
#include "catalogue/version_resource.h"

namespace client {

std::optional<std::string> InstalledFileValue(const std::string& folder, const std::string& key,
                                              std::string_view listedValue) {
  const std::string path = folder + key;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A missing path, or a folder with that name, gives nothing.
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  // Size, CRC and version all from one read: the line describes one state
  // of the file.
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  const auto* data8 = reinterpret_cast<const unsigned char*>(bytes->data());
  catalogue::FileOnDisk file;
  // A file without a version resource gets an empty version.
  file.version = catalogue::FileVersionText(data8, bytes->size()).value_or("");
  // The two 32-bit halves of the last-write FILETIME are joined into one 64-bit value.
  file.fileTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                  data.ftLastWriteTime.dwLowDateTime;
  file.size = bytes->size();
  // The CRC starts from kCrcInitial and is complemented once, after all the bytes have been added.
  file.crc = catalogue::FormatCrcText(
      ~catalogue::Crc32Update(catalogue::kCrcInitial, data8, bytes->size()));
  return catalogue::ValueForFileOnDisk(listedValue, file);
}

}  // namespace client
