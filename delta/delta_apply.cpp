// The reading half: three LZMA2 decoders, a window on the base and the
// output written as it is made, so that memory does not grow with the files.
#include <lzma.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "catalogue/crc32.h"
#include "delta/delta.h"
#include "delta/patch_format.h"

namespace delta {
namespace {

// The block size shared by the base window, each stream reader's input buffer and the pieces of
// difference and extra bytes that Write handles at a time, so an apply holds a few of these blocks
// plus the three decoders' dictionaries, whatever the files' sizes.
constexpr size_t kChunk = 64 * 1024;
// Far beyond any file: how far the position in the base may stray either way.
constexpr int64_t kFarthest = int64_t{1} << 62;

// Deleter for OwnedFile, so every early return in this file closes the files it opened; unique_ptr
// only calls it for a non-null pointer.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// An empty OwnedFile when fopen fails; callers test it with `!`.
OwnedFile Open(const std::string& path, const char* mode) { return OwnedFile(std::fopen(path.c_str(), mode)); }

// The size of an open file, or -1 when it cannot be told or does not fit a
// `long` (the one seek every C runtime down to XP's has).
int64_t SizeOf(std::FILE* file) {
  // Seeks back to the start after measuring, so the header read in ApplyPatchFile and the CRC pass
  // in CheckBase both begin at byte 0.
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

// One raw LZMA2 stream of the patch file, read through its own handle.
class StreamReader {
 public:
  // Not copyable: the lzma_stream holds decoder state that the destructor ends once.
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  StreamReader() = default;
  ~StreamReader() { lzma_end(&stream_); }

  // Each stream gets its own handle, placed at its own offset, so the three can be read in turns
  // without seeking. Raw LZMA2 carries no header, so the dictionary size comes from the patch
  // header. The cast to long holds because ReadHeader keeps offset plus length within the patch's
  // size, which SizeOf showed fits a long.
  bool Open(const std::string& patchPath, uint64_t offset, uint64_t bytes, uint32_t dictionarySize,
            std::string& problem) {
    file_ = delta::Open(patchPath, "rb");
    if (!file_ || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
      problem = "cannot read the patch";
      return false;
    }
    left_ = bytes;
    lzma_options_lzma options{};
    options.dict_size = dictionarySize;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_decoder(&stream_, filters) != LZMA_OK) {
      problem = "cannot start the patch's decoder";
      return false;
    }
    return true;
  }

  // Exactly `count` bytes, or false with `problem` set.
  bool Read(uint8_t* out, size_t count, std::string& problem) {
    // A request for zero bytes succeeds even after the end; any other request then fails. Filling
    // `count` bytes can take several Steps when the input buffer runs dry partway.
    if (ended_ && count) return Fail("a patch stream ends early", problem);
    stream_.next_out = out;
    stream_.avail_out = count;
    while (stream_.avail_out > 0) {
      if (!Step(problem)) return false;
      if (ended_ && stream_.avail_out > 0) return Fail("a patch stream ends early", problem);
    }
    return true;
  }

  // True when the stream has ended, with nothing after it.
  bool AtEnd(std::string& problem) {
    // Asks for one more byte into a scratch slot: if the decoder yields it before the end marker,
    // the stream held data beyond what the triples used. After the end marker, buffered input or
    // unread file bytes mean trailing bytes after the stream.
    uint8_t extra = 0;
    stream_.next_out = &extra;
    stream_.avail_out = 1;
    while (!ended_) {
      if (!Step(problem)) return false;
      if (stream_.avail_out == 0) return Fail("a patch stream holds more than it should", problem);
    }
    if (stream_.avail_in != 0 || left_ != 0) return Fail("bytes after a patch stream's end", problem);
    return true;
  }

 private:
  bool Step(std::string& problem) {
    // Refills only once the decoder has used the previous buffer, and never past this stream's
    // `left_` bytes, so it never reads into the next stream.
    if (stream_.avail_in == 0 && left_ > 0) {
      const size_t want = left_ < input_.size() ? static_cast<size_t>(left_) : input_.size();
      if (std::fread(input_.data(), 1, want, file_.get()) != want) return Fail("cannot read the patch", problem);
      left_ -= want;
      stream_.next_in = input_.data();
      stream_.avail_in = want;
    }
    const size_t outBefore = stream_.avail_out, inBefore = stream_.avail_in;
    const lzma_ret result = lzma_code(&stream_, LZMA_RUN);
    if (result == LZMA_STREAM_END) {
      ended_ = true;
      return true;
    }
    if (result != LZMA_OK) return Fail("a patch stream is damaged", problem);
    // No output, no input used and nothing left to read means the data stopped before the end
    // marker; without this test Read's loop would spin forever.
    if (stream_.avail_out == outBefore && stream_.avail_in == inBefore && left_ == 0)
      return Fail("a patch stream is cut short", problem);
    return true;
  }

  static bool Fail(const char* what, std::string& problem) {
    problem = what;
    return false;
  }

  OwnedFile file_;
  // Compressed bytes of this stream not yet read from the file.
  uint64_t left_ = 0;
  std::vector<uint8_t> input_ = std::vector<uint8_t>(kChunk);
  lzma_stream stream_ = LZMA_STREAM_INIT;
  // Set once the decoder reports LZMA_STREAM_END.
  bool ended_ = false;
};

// The base through one aligned window; bytes outside the file read as 0, as
// bsdiff's difference expects.
class BaseWindow {
 public:
  // Does not own the file. start_ of -1 means no block is loaded yet.
  BaseWindow(std::FILE* file, int64_t size) : file_(file), size_(size), window_(kChunk) {}

  // Positions may be negative or past the end because control moves let the base position wander;
  // those bytes are 0. For example, with size 100000 and kChunk 65536, Get(65530, out, 10) loads
  // block 0 and copies 6 bytes, then loads the 34464-byte block at 65536 and copies 4. The fseek
  // also clears the end-of-file flag CheckBase left.
  bool Get(int64_t position, uint8_t* out, size_t count, std::string& problem) {
    for (size_t i = 0; i < count;) {
      const int64_t at = position + static_cast<int64_t>(i);
      if (at < 0 || at >= size_) {
        out[i++] = 0;
        continue;
      }
      const int64_t start = at - at % static_cast<int64_t>(kChunk);
      if (start != start_) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, size_ - start));
        if (std::fseek(file_, static_cast<long>(start), SEEK_SET) != 0 ||
            std::fread(window_.data(), 1, want, file_) != want) {
          problem = "cannot read the base file";
          return false;
        }
        start_ = start;
      }
      const size_t offset = static_cast<size_t>(at - start);
      const size_t take = std::min<size_t>({count - i, kChunk - offset, static_cast<size_t>(size_ - at)});
      std::copy_n(window_.data() + offset, take, out + i);
      i += take;
    }
    return true;
  }

 private:
  std::FILE* file_;
  int64_t size_;
  int64_t start_ = -1;
  std::vector<uint8_t> window_;
};

// Whether `position` moved by `by` stays within kFarthest of the base's
// start; `position` already does.
bool MovesWithin(int64_t position, int64_t by) {
  // Bounding `by` first keeps both subtractions inside int64_t. Example: from position 2^62, a
  // move of 1 fails because 2^62 > 2^62 - 1.
  if (by < -kFarthest || by > kFarthest) return false;
  return by >= 0 ? position <= kFarthest - by : position >= -kFarthest - by;
}

// Reads the whole base before anything is created, so a wrong base leaves `outPath` as it was. The
// CRC is finished with `~`, as MakePatch's Crc stores it.
bool CheckBase(std::FILE* base, const PatchHeader& header, std::string& problem) {
  const int64_t size = SizeOf(base);
  if (size < 0 || static_cast<uint64_t>(size) != header.baseSize) {
    problem = "the base file is not the one the patch was made for (size)";
    return false;
  }
  std::vector<uint8_t> buffer(kChunk);
  uint32_t crc = catalogue::kCrcInitial;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), base)) > 0)
    crc = catalogue::Crc32Update(crc, buffer.data(), got);
  if (std::ferror(base) || ~crc != header.baseCrc) {
    problem = "the base file is not the one the patch was made for (CRC)";
    return false;
  }
  return true;
}

// The target, rebuilt from the three streams over the base into `out`.
bool Write(const PatchHeader& header, std::FILE* base, StreamReader (&streams)[3], std::FILE* out,
           std::string& problem) {
  // Same order as the header's streamBytes.
  StreamReader& control = streams[0];
  StreamReader& difference = streams[1];
  StreamReader& extra = streams[2];

  BaseWindow window(base, static_cast<int64_t>(header.baseSize));
  std::vector<uint8_t> made(kChunk), old(kChunk);
  const int64_t targetSize = static_cast<int64_t>(header.targetSize);
  // newPosition counts bytes written; oldPosition is the position in the base, which may be
  // negative or past its end.
  int64_t newPosition = 0, oldPosition = 0;
  uint32_t crc = catalogue::kCrcInitial;
  // Runs the CRC over every byte in the order written, for the check against targetCrc once all
  // are out.
  auto emit = [&](size_t count) {
    crc = catalogue::Crc32Update(crc, made.data(), count);
    if (std::fwrite(made.data(), 1, count, out) != count) {
      problem = "cannot write the patched file";
      return false;
    }
    return true;
  };
  // The checks on each triple keep add plus copy within what is left, so the loop stops exactly at
  // targetSize. A triple with add and copy both 0 only moves and is allowed.
  while (newPosition < targetSize) {
    uint8_t triple[24];
    if (!control.Read(triple, sizeof triple, problem)) return false;
    // Example: (5, 3, -2) adds 5 difference bytes onto the base from oldPosition, copies 3 extra
    // bytes, then moves oldPosition by 5 and by -2.
    const int64_t add = ReadOfftin(triple), copy = ReadOfftin(triple + 8), move = ReadOfftin(triple + 16);
    // Each step checked against the room left before it is taken: the sums
    // themselves could leave int64_t.
    if (add < 0 || copy < 0 || add > targetSize - newPosition || copy > targetSize - newPosition - add ||
        !MovesWithin(oldPosition, add) || !MovesWithin(oldPosition + add, move)) {
      problem = "the patch's control stream is damaged";
      return false;
    }
    for (int64_t done = 0; done < add;) {
      const size_t step = static_cast<size_t>(std::min<int64_t>(kChunk, add - done));
      if (!difference.Read(made.data(), step, problem) || !window.Get(oldPosition + done, old.data(), step, problem))
        return false;
      // Addition wraps modulo 256: base 0xFF plus difference 0x02 gives 0x01.
      for (size_t i = 0; i < step; ++i) made[i] = static_cast<uint8_t>(made[i] + old[i]);
      if (!emit(step)) return false;
      done += static_cast<int64_t>(step);
    }
    newPosition += add;
    oldPosition += add;
    for (int64_t done = 0; done < copy;) {
      const size_t step = static_cast<size_t>(std::min<int64_t>(kChunk, copy - done));
      if (!extra.Read(made.data(), step, problem) || !emit(step)) return false;
      done += static_cast<int64_t>(step);
    }
    newPosition += copy;
    // The move comes after the add, which is why MovesWithin was checked from oldPosition + add.
    oldPosition += move;
  }
  // A stream with bytes left over fails the apply even though the whole target has been written;
  // ApplyPatchFile then removes the output.
  for (StreamReader& stream : streams)
    if (!stream.AtEnd(problem)) return false;
  if (~crc != header.targetCrc) {
    problem = "the patched file is not the one the patch was made for (CRC)";
    return false;
  }
  return true;
}

}  // namespace

// Checks run in this order: patch size and header, result size, base size and CRC, then opening
// the three streams. The output is created only after all of them pass.
bool ApplyPatchFile(const std::string& basePath, const std::string& patchPath, const std::string& outPath,
                    std::string& problem) {
  OwnedFile patch = Open(patchPath, "rb");
  const int64_t patchBytes = patch ? SizeOf(patch.get()) : -1;
  uint8_t headerBytes[kHeaderBytes];
  if (patchBytes < 0) {
    problem = "cannot read the patch";
    return false;
  }
  if (patchBytes < static_cast<int64_t>(kHeaderBytes) ||
      std::fread(headerBytes, 1, kHeaderBytes, patch.get()) != kHeaderBytes) {
    problem = "the patch is shorter than its header";
    return false;
  }
  auto header = ReadHeader(headerBytes, static_cast<uint64_t>(patchBytes), problem);
  if (!header) return false;
  // A result larger than LONG_MAX is refused before the base is even opened.
  if (header->targetSize > static_cast<uint64_t>(LONG_MAX)) {
    problem = "the patch's result is too large";
    return false;
  }
  OwnedFile base = Open(basePath, "rb");
  if (!base) {
    problem = "cannot open the base file";
    return false;
  }
  if (!CheckBase(base.get(), *header, problem)) return false;

  // The streams lie back to back after the header: lengths {100, 2000, 50} give offsets 64, 164
  // and 2164. ReadHeader has already checked that they fill the file.
  StreamReader streams[3];
  uint64_t offset = kHeaderBytes;
  for (size_t i = 0; i < 3; ++i) {
    if (!streams[i].Open(patchPath, offset, header->streamBytes[i], header->dictionarySize, problem))
      return false;
    offset += header->streamBytes[i];
  }
  // Created only now: a patch refused for its header or its base leaves
  // what lies at `outPath` as it was.
  std::FILE* const out = std::fopen(outPath.c_str(), "wb");
  if (!out) {
    problem = "cannot create " + outPath;
    return false;
  }
  bool written = Write(*header, base.get(), streams, out, problem);
  // A close failure is reported only when Write succeeded, so Write's own problem is kept; either
  // way a failed output is removed, never left partly written.
  if (std::fclose(out) != 0 && written) {
    problem = "cannot write the patched file";
    written = false;
  }
  if (!written) std::remove(outPath.c_str());
  return written;
}

}  // namespace delta
