#pragma once
// Files of the publisher's tests: whole files read and written as bytes, a
// compressed file expanded by libmspack (an expander that is not ours), and
// the directory sets of the sample package.
#include <mspack.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace publisher_testing {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the folders on the way.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// libmspack's SZDD expander; the empty text when it refuses the file.
inline std::string MspackExpand(const std::filesystem::path& packed,
                                const std::filesystem::path& target) {
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
  std::string result;
  if (msszddd_header* h = d->open(d, packed.c_str())) {
    if (d->extract(d, h, target.c_str()) == MSPACK_ERR_OK) result = ReadText(target);
    d->close(d, h);
  }
  mspack_destroy_szdd_decompressor(d);
  return result;
}

// The compressed set with its language and driver folders, and the copy
// list of the scheduled client.
inline constexpr char kSampleSets[] =
    "[Install_]\r\n"
    "Install_=\r\n"
    "Install_\\$(LANGUAGE)=\r\n"
    "Install_\\Drivers=\r\n"
    "Install_\\Drivers\\Win95=\r\n"
    "Install_\\Drivers\\WinNT=\r\n"
    "\r\n"
    "[ScheduleUpdate]\r\n"
    "Install=\r\n";

}  // namespace publisher_testing
