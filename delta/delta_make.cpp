// The making half, on the maker's computer: Debian's bsdiff program finds
// the difference and writes it with bzip2; its three streams are read back
// and compressed again with LZMA2, which takes a sixth or so off.
#include <bzlib.h>
#include <lzma.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalogue/crc32.h"
#include "delta/delta.h"
#include "delta/patch_format.h"

// Handed to posix_spawnp, so bsdiff runs with this process's environment.
extern char** environ;

namespace delta {
namespace {

// bsdiff's header: "BSDIFF40", then the compressed control and difference lengths and the new
// file's size, each 8-byte sign-magnitude.
constexpr size_t kBsdiffHeader = 32;

// False when the file could not be opened or fully written; the stream's state after the write
// shows both.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A scratch folder that is removed with everything in it.
class ScratchFolder {
 public:
  // mkdtemp fills in the XXXXXX and creates the folder; on failure path_ stays empty, which
  // MakePatch checks.
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-delta-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // The error_code form keeps the destructor from throwing; a failed removal is ignored.
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Searches the PATH for bsdiff and waits for it. Success needs a normal exit with status 0; a
// signal or a nonzero status is "bsdiff failed".
bool RunBsdiff(const std::filesystem::path& base, const std::filesystem::path& target,
               const std::filesystem::path& patch, std::string& problem) {
  std::string program = "bsdiff", a = base.string(), b = target.string(), c = patch.string();
  char* argv[] = {program.data(), a.data(), b.data(), c.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "bsdiff", nullptr, nullptr, argv, environ) != 0) {
    problem = "cannot run bsdiff (Debian's package bsdiff)";
    return false;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    problem = "bsdiff failed";
    return false;
  }
  return true;
}

// Appends to `out`. The break catches input that runs out before bzip2's end marker: a call that
// makes no output with nothing left to read. The result is then still BZ_OK, so the function
// returns false. Success needs the end marker and all input used.
bool Bunzip(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  stream.avail_in = static_cast<unsigned>(count);
  int result = BZ_OK;
  uint8_t buffer[65536];
  while (result == BZ_OK) {
    stream.next_out = reinterpret_cast<char*>(buffer);
    stream.avail_out = sizeof buffer;
    result = BZ2_bzDecompress(&stream);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    if (result == BZ_OK && stream.avail_in == 0 && stream.avail_out == sizeof buffer) break;
  }
  BZ2_bzDecompressEnd(&stream);
  return result == BZ_STREAM_END && stream.avail_in == 0;
}

// Appends to `out`. The dictionary is set to the header's size so the reader's raw decoder matches
// it. The room reserved is the input plus a sixteenth plus 4096 bytes, for data that does not
// shrink: 16000 bytes get 21096. If the encoder runs out of room it fails, and so does this.
bool Compress(const std::vector<uint8_t>& bytes, uint32_t dictionarySize, std::vector<uint8_t>& out) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME)) return false;
  options.dict_size = dictionarySize;
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  const size_t start = out.size();
  out.resize(start + bytes.size() + bytes.size() / 16 + 4096);
  size_t position = start;
  if (lzma_raw_buffer_encode(filters, nullptr, bytes.data(), bytes.size(), out.data(), &position, out.size()) !=
      LZMA_OK)
    return false;
  out.resize(position);
  return true;
}

bool ReadBsdiff(const std::filesystem::path& basePath, const std::filesystem::path& targetPath,
                const std::filesystem::path& diffPath, size_t targetSize, std::vector<uint8_t> (&streams)[3],
                std::string& problem) {
  if (!RunBsdiff(basePath, targetPath, diffPath, problem)) return false;
  std::ifstream in(diffPath, std::ios::binary);
  const std::vector<uint8_t> bsdiff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bsdiff.size() < kBsdiffHeader || std::string(bsdiff.begin(), bsdiff.begin() + 8) != "BSDIFF40") {
    problem = "bsdiff wrote no patch";
    return false;
  }
  // Each length is checked against what remains, never by adding, so a huge value cannot overflow.
  // The new size must equal the target's, and the third stream is whatever follows the first two.
  const int64_t controlBytes = ReadOfftin(&bsdiff[8]), differenceBytes = ReadOfftin(&bsdiff[16]);
  const int64_t available = static_cast<int64_t>(bsdiff.size() - kBsdiffHeader);
  if (ReadOfftin(&bsdiff[24]) != static_cast<int64_t>(targetSize) || controlBytes < 0 ||
      differenceBytes < 0 || controlBytes > available || differenceBytes > available - controlBytes) {
    problem = "bsdiff's patch does not read back";
    return false;
  }
  const uint8_t* at = bsdiff.data() + kBsdiffHeader;
  const size_t lengths[3] = {static_cast<size_t>(controlBytes), static_cast<size_t>(differenceBytes),
                             static_cast<size_t>(available - controlBytes - differenceBytes)};
  for (size_t i = 0; i < 3; ++i) {
    if (!Bunzip(at, lengths[i], streams[i])) {
      problem = "bsdiff's patch does not read back";
      return false;
    }
    at += lengths[i];
  }
  return true;
}

uint32_t Crc(const std::vector<uint8_t>& bytes) {
  // Finished with `~`, the form stored in the header and compared by the reader.
  return ~catalogue::Crc32Update(catalogue::kCrcInitial, bytes.data(), bytes.size());
}

}  // namespace

bool MakePatch(const std::vector<uint8_t>& base, const std::vector<uint8_t>& target, std::vector<uint8_t>& patch,
               std::string& problem) {
  ScratchFolder scratch;
  if (scratch.path().empty()) {
    problem = "cannot make a scratch folder";
    return false;
  }
  const auto basePath = scratch.path() / "base", targetPath = scratch.path() / "target",
             diffPath = scratch.path() / "patch";
  if (!WriteFile(basePath, base) || !WriteFile(targetPath, target)) {
    problem = "cannot write to the scratch folder";
    return false;
  }
  std::vector<uint8_t> streams[3];
  // Example: an empty base and a 5-byte target give one control triple (0, 5, 0), no difference
  // bytes, and the target as the extra stream. Both empty give three empty streams, and the
  // reader's loop never runs.
  if (base.empty() || target.empty()) {
    // bsdiff cannot read an empty file. Nothing to refer to: the whole target
    // is one copy from the extra stream; nothing to make: no step at all.
    if (!target.empty()) {
      streams[0].resize(24);
      WriteOfftin(0, &streams[0][0]);
      WriteOfftin(static_cast<int64_t>(target.size()), &streams[0][8]);
      WriteOfftin(0, &streams[0][16]);
      streams[2] = target;
    }
  } else if (!ReadBsdiff(basePath, targetPath, diffPath, target.size(), streams, problem)) {
    return false;
  }

  PatchHeader header;
  header.baseSize = base.size();
  header.targetSize = target.size();
  header.baseCrc = Crc(base);
  header.targetCrc = Crc(target);
  // The smallest power of two that holds the longest stream, within the
  // bounds the reader accepts.
  size_t longest = 0;
  for (const auto& stream : streams) longest = std::max(longest, stream.size());
  // Doubles from 4096 until it holds the longest stream or reaches the largest size: a longest
  // stream of 10000 bytes gives 16384.
  header.dictionarySize = kSmallestDictionary;
  while (header.dictionarySize < longest && header.dictionarySize < kLargestDictionary) header.dictionarySize *= 2;

  std::vector<uint8_t> body;
  for (size_t i = 0; i < 3; ++i) {
    const size_t before = body.size();
    if (!Compress(streams[i], header.dictionarySize, body)) {
      problem = "LZMA2 compression failed";
      return false;
    }
    // Each stream's compressed length is how far the body grew, recorded in the header's order.
    header.streamBytes[i] = body.size() - before;
  }
  const auto headerBytes = WriteHeader(header);
  // Replaces whatever `patch` held with the header followed by the body.
  patch.assign(headerBytes.begin(), headerBytes.end());
  patch.insert(patch.end(), body.begin(), body.end());
  return true;
}

}  // namespace delta
