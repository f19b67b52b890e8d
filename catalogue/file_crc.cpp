/*
 * Computes a file's CRC text by streaming it through StreamCrc with the length from its directory
 * entry. That text is compared with the CRC field of the key's catalogue entry, looked up either
 * in a file or in an index read once. Each call opens its own handle and buffer. ListedSize reads
 * the size field of that same entry.
 */
#include "catalogue/file_crc.h"

#include <memory>
#include <string_view>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/crc32.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace catalogue {

namespace {

// The catalogue section holding the key's entry.
std::string SectionOfEntry(const std::string& section, const std::string& key) {
  // For example, key "Drivers\a.sys" looked up under any section but "Root" is found in section
  // "Drivers".
  return section == "Root" ? section : win32::FolderOf(key);
}

bool CrcMatches(const std::string& path, std::string_view entryValue) {
  // A plain string comparison: the entry's CRC must carry the same "%8x" blank padding to match.
  return FileCrcText(path) == CatalogueEntry(entryValue).Crc();
}

// Fixed, whatever the file's size; large enough that the per-call cost of a
// read stays small against the CRC work.
constexpr size_t kReadBuffer = 256 * 1024;
}  // namespace

std::string FileCrcText(const std::string& path) {
  auto length = win32::EntrySize(path);
  // Without a directory entry the result is the same text as an empty file's CRC.
  if (!length) return FormatCrcText(0);
  win32::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return FormatCrcText(0);
  auto buffer = std::make_unique<unsigned char[]>(kReadBuffer);
  auto read = [&file](unsigned char* into, size_t size) -> size_t {
    DWORD got = 0;
    // A failed read counts as the end of the file, which StreamCrc turns into 0 while bytes are
    // still owed.
    if (!::ReadFile(file.get(), into, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
  };
  return FormatCrcText(StreamCrc(*length, read, buffer.get(), kReadBuffer));
}

bool VerifyFileCrc(const std::string& catalogueFile, const std::string& section,
                   const std::string& folder, const std::string& key) {
  auto value = GetCatalogueValue(SectionOfEntry(section, key), key, catalogueFile);
  return value && CrcMatches(folder + key, *value);
}

bool VerifyFileCrc(const CatalogueIndex& catalogue, const std::string& section,
                   const std::string& folder, const std::string& key) {
  auto value = catalogue.Value(SectionOfEntry(section, key), key);
  return value && CrcMatches(folder + key, *value);
}

uint64_t ListedSize(const CatalogueIndex& catalogue, const std::string& section,
                    const std::string& key) {
  auto value = catalogue.Value(SectionOfEntry(section, key), key);
  if (!value) return 0;
  const int64_t size = CatalogueEntry(*value).Size();
  // A negative listed size gives 0 instead of wrapping to a huge limit.
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

}  // namespace catalogue
