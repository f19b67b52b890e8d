#include "catalogue/file_crc.h"

#include <memory>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/crc32.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace catalogue {

namespace {
// Fixed, whatever the file's size; large enough that the per-call cost of a
// read stays small against the CRC work.
constexpr size_t kReadBuffer = 256 * 1024;
}  // namespace

std::string FileCrcText(const std::string& path) {
  auto length = win32::EntrySize(path);
  if (!length) return FormatCrcText(0);
  win32::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return FormatCrcText(0);
  auto buffer = std::make_unique<unsigned char[]>(kReadBuffer);
  auto read = [&file](unsigned char* into, size_t size) -> size_t {
    DWORD got = 0;
    if (!::ReadFile(file.get(), into, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
  };
  return FormatCrcText(StreamCrc(*length, read, buffer.get(), kReadBuffer));
}

bool VerifyFileCrc(const std::string& catalogueFile, const std::string& section,
                   const std::string& folder, const std::string& key) {
  const std::string lookIn = section == "Root" ? section : win32::FolderOf(key);
  auto value = GetCatalogueValue(lookIn, key, catalogueFile);
  if (!value) return false;
  return FileCrcText(folder + key) == CatalogueEntry(*value).Crc();
}

}  // namespace catalogue
