#pragma once
// The catalogue line of a file as it lies in an installation. A catalogue
// that lists a file describes the maker's copy; the installation may hold
// that copy, an older one, or another. The installed catalogue must describe
// what is there: the placement copies it key by key, and every later run
// carries the line over as the installation's own. No system calls.
#include <cstdint>
#include <string>
#include <string_view>

namespace catalogue {

// What a file on disk shows of itself, in the fields of a catalogue entry.
struct FileOnDisk {
  std::string version;    // from its version resource; empty without one
  uint64_t fileTime = 0;  // last-write time, a FILETIME
  uint64_t size = 0;
  std::string crc;        // "%8x" of its bytes
};

// `listedValue` itself when it lists exactly these bytes (its size and its
// CRC text, character for character, are the file's): the maker's version
// and time then stay with the maker's copy. Otherwise the value a publisher
// writes for the file: "version;time;size;crc", "NA" for a missing version.
std::string ValueForFileOnDisk(std::string_view listedValue, const FileOnDisk& file);

}  // namespace catalogue
