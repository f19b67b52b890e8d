#pragma once
// A catalogue value "version;fileTime;size;crc", parsed. The fields are taken
// independently from the same text: the version before the first ";", the
// file time after the first ";", the size after the second ";" and the CRC
// text after the last ";". A malformed value is still used:
// - without ";" the version is empty, the file time 0, the size the number
//   at the start of the value and the CRC text the whole value;
// - with one ";" only, the size is likewise the number at the start of the
//   value (there is no second field to take it from).
#include <cstdint>
#include <string>
#include <string_view>

namespace catalogue {

// The number at the start of a text: leading blanks, an optional sign, then
// decimal digits up to the first other character. No digits gives 0; a
// number beyond the 64-bit range is held at the nearest end of it.
int64_t LeadingNumber(std::string_view text);

class CatalogueEntry {
 public:
  CatalogueEntry() = default;
  explicit CatalogueEntry(std::string_view value);

  const std::string& Version() const { return version_; }
  // 100-nanosecond intervals since 1601 (a FILETIME); a negative number in
  // the text keeps its bit pattern, as the conversion into a FILETIME does.
  uint64_t FileTime() const { return fileTime_; }
  uint32_t FileTimeLow() const { return static_cast<uint32_t>(fileTime_); }
  uint32_t FileTimeHigh() const { return static_cast<uint32_t>(fileTime_ >> 32); }
  int64_t Size() const { return size_; }
  // As written, blanks included: it is compared with the "%8x" text of a file.
  const std::string& Crc() const { return crc_; }

 private:
  std::string version_;
  uint64_t fileTime_ = 0;
  int64_t size_ = 0;
  std::string crc_;
};

}  // namespace catalogue
