// Round trip of our SZDD compressor: every file of the table is compressed,
// expanded again by libmspack and by our own checking expander, and
// compared. The originals and compressed files stay in the given folder for
// the other expanders (msexpand, Wine's LZ library). Damaged files must be
// told apart by our expander and must not crash libmspack.
//   szdd_roundtrip FOLDER
#include <mspack.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "szdd.h"
#include "szdd_cases.h"

namespace {

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int failures = 0;
void Check(bool ok, const std::string& what) {
  if (!ok) {
    ++failures;
    std::printf("FAIL %s\n", what.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: szdd_roundtrip FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  msszdd_decompressor* mspack = mspack_create_szdd_decompressor(nullptr);
  if (!mspack) return 2;

  size_t original = 0, compressed = 0;
  // "compressed-name original-name" per line, for the other expanders.
  std::ofstream manifest(folder + "/manifest.txt");
  for (const szdd_cases::Case& c : szdd_cases::Table()) {
    char missing = 0;
    std::string packedName = szdd::CompressedName(c.name, &missing);
    std::vector<uint8_t> packed = szdd::Compress(c.bytes, missing);
    original += c.bytes.size();
    compressed += packed.size();
    Check(WriteAll(folder + "/" + c.name, c.bytes), c.name + ": write original");
    Check(WriteAll(folder + "/" + packedName, packed), c.name + ": write compressed");
    manifest << packedName << ' ' << c.name << '\n';

    std::vector<uint8_t> ours;
    Check(szdd::Expand(packed.data(), packed.size(), ours) && ours == c.bytes,
          c.name + ": our expander");

    std::string viaMspack = folder + "/" + c.name + ".mspack";
    std::string packedPath = folder + "/" + packedName;
    msszddd_header* header = mspack->open(mspack, packedPath.c_str());
    Check(header != nullptr, c.name + ": libmspack opens it");
    if (header) {
      Check(header->length == static_cast<off_t>(c.bytes.size()), c.name + ": header length");
      Check(header->missing_char == missing, c.name + ": missing character");
      Check(mspack->extract(mspack, header, viaMspack.c_str()) == MSPACK_ERR_OK,
            c.name + ": libmspack extracts it");
      mspack->close(mspack, header);
      Check(ReadAll(viaMspack) == c.bytes, c.name + ": libmspack gives the same bytes");
    }
    std::remove(viaMspack.c_str());
    if (c.expectSmaller) Check(packed.size() < c.bytes.size() / 2, c.name + ": real matching");
  }

  for (const szdd_cases::Damage& d : szdd_cases::DamagedFiles()) {
    std::vector<uint8_t> out;
    Check(!szdd::Expand(d.bytes.data(), d.bytes.size(), out), d.name + ": told damaged");
    std::string path = folder + "/damaged-" + d.name;
    WriteAll(path, d.bytes);
    // libmspack only has to survive it.
    if (msszddd_header* header = mspack->open(mspack, path.c_str())) {
      mspack->extract(mspack, header, (path + ".out").c_str());
      mspack->close(mspack, header);
    }
    std::remove(path.c_str());
    std::remove((path + ".out").c_str());
  }

  // Handed on in pieces: the same bytes as the whole file, in pieces no
  // larger than the compressor's buffer; a sink that refuses stops it. The
  // table, and files that take many pieces.
  std::vector<szdd_cases::Case> streamedCases = szdd_cases::Table();
  streamedCases.push_back({"long-manual.txt", szdd_cases::Text(1u << 20)});
  streamedCases.push_back({"long-random.dll", szdd_cases::Random(300000, 2)});
  for (const szdd_cases::Case& c : streamedCases) {
    const std::vector<uint8_t> whole = szdd::Compress(c.bytes, 'x');
    std::vector<uint8_t> pieces;
    size_t largest = 0;
    const bool streamed = szdd::Compress(c.bytes.data(), c.bytes.size(), 'x',
                                         [&](const uint8_t* bytes, size_t count) {
                                           pieces.insert(pieces.end(), bytes, bytes + count);
                                           largest = std::max(largest, count);
                                           return true;
                                         });
    Check(streamed && pieces == whole, c.name + ": streamed, the same bytes");
    Check(largest <= (64u << 10) + 32, c.name + ": streamed in pieces of at most 64 KB");
    int calls = 0;
    Check(!szdd::Compress(c.bytes.data(), c.bytes.size(), 'x',
                          [&](const uint8_t*, size_t) { return ++calls, false; }) &&
              calls == 1,
          c.name + ": a sink that refuses stops the compressor");
  }

  mspack_destroy_szdd_decompressor(mspack);
  std::printf("%zu files, %zu bytes -> %zu bytes, %d failures\n", szdd_cases::Table().size(),
              original, compressed, failures);
  return failures == 0 ? 0 : 1;
}
