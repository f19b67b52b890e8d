// Patches made and applied natively: round trips over a table of pairs,
// refusals of damaged, truncated and misplaced patches (the output then
// gone), and the memory an apply of a 100 MB file takes.
#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "delta/delta.h"
#include "delta/patch_format.h"

namespace delta {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes Random(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

// Something like a program: runs of repeated structure with numbers in it.
Bytes ProgramLike(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes;
  while (bytes.size() < count) {
    const uint32_t address = generator() % 0x100000;
    const uint8_t call[] = {0xE8, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                            static_cast<uint8_t>(address >> 16), 0, 0x8B, 0x45, 0x08, 0x89, 0xC1};
    bytes.insert(bytes.end(), std::begin(call), std::end(call));
  }
  bytes.resize(count);
  return bytes;
}

Bytes Edited(Bytes bytes, uint32_t seed, int edits) {
  std::mt19937 generator(seed);
  for (int i = 0; i < edits && !bytes.empty(); ++i) {
    const size_t at = generator() % bytes.size();
    switch (generator() % 3) {
      case 0: bytes[at] ^= 0x5A; break;
      case 1: bytes.insert(bytes.begin() + static_cast<long>(at), 1 + generator() % 40, 0x90); break;
      default: bytes.erase(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 1 + generator() % 40)));
    }
  }
  return bytes;
}

Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr uint32_t kHandMadeDictionary = 1u << 20;

// One raw LZMA2 stream of what `source` gives (count bytes at most per
// call, 0 at the end), as the maker writes it.
Bytes Encode(const std::function<size_t(uint8_t*, size_t)>& source, uint32_t dictionarySize) {
  lzma_options_lzma options;
  EXPECT_FALSE(lzma_lzma_preset(&options, 0));
  options.dict_size = dictionarySize;
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
  Bytes out, in(1 << 16), buffer(1 << 16);
  lzma_ret result = LZMA_OK;
  while (result == LZMA_OK) {
    if (stream.avail_in == 0) {
      stream.avail_in = source(in.data(), in.size());
      stream.next_in = in.data();
    }
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    result = lzma_code(&stream, stream.avail_in ? LZMA_RUN : LZMA_FINISH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
  }
  EXPECT_EQ(result, LZMA_STREAM_END);
  lzma_end(&stream);
  return out;
}

Bytes Encode(const Bytes& bytes) {
  size_t at = 0;
  return Encode(
      [&](uint8_t* out, size_t count) {
        const size_t step = std::min(count, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<long>(at), step, out);
        at += step;
        return step;
      },
      kHandMadeDictionary);
}

// A patch file of the three encoded streams under `header`, whose stream
// lengths and dictionary size are filled in.
Bytes HandMadePatch(PatchHeader header, const Bytes& control, const Bytes& difference, const Bytes& extra) {
  header.dictionarySize = kHandMadeDictionary;
  header.streamBytes = {control.size(), difference.size(), extra.size()};
  const auto head = WriteHeader(header);
  Bytes patch(head.begin(), head.end());
  for (const Bytes* stream : {&control, &difference, &extra}) patch.insert(patch.end(), stream->begin(), stream->end());
  return patch;
}

class DeltaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "delta-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path Path(const char* name) const { return folder_ / name; }

  // Applies `patch` to `base`; the output's bytes, or nothing with `problem`.
  bool Apply(const Bytes& base, const Bytes& patch, Bytes& out, std::string& problem) {
    Write(Path("base"), base);
    Write(Path("patch"), patch);
    Write(Path("out"), kEarlier);  // replaced, or left or removed on failure
    const bool applied = ApplyPatchFile(Path("base").string(), Path("patch").string(), Path("out").string(), problem);
    out = applied ? Read(Path("out")) : Bytes{};
    return applied;
  }

  // After a refusal: what lay at the output's path is there as it was
  // (refused before it was created), or gone (refused while it was made).
  enum class Left { AsItWas, Gone };
  std::optional<Left> OutputLeft() const {
    if (!fs::exists(Path("out"))) return Left::Gone;
    if (Read(Path("out")) == kEarlier) return Left::AsItWas;
    return std::nullopt;  // a part of a file
  }

  const Bytes kEarlier{'o', 'l', 'd'};

  fs::path folder_;
};

TEST_F(DeltaTest, RoundTrips) {
  const Bytes program = ProgramLike(300000, 1), text = Random(20000, 2);
  const struct {
    const char* name;
    Bytes base, target;
  } cases[] = {
      {"program with edits", program, Edited(program, 3, 40)},
      {"identical files", program, program},
      {"unrelated files", Random(5000, 4), Random(7000, 5)},
      {"empty base", {}, text},
      {"empty target", text, {}},
      {"both empty", {}, {}},
      {"one byte changed", text, Edited(text, 6, 1)},
      {"target a prefix of the base", program, Bytes(program.begin(), program.begin() + 1000)},
  };
  for (const auto& c : cases) {
    Bytes patch, out;
    std::string problem;
    ASSERT_TRUE(MakePatch(c.base, c.target, patch, problem)) << c.name << ": " << problem;
    ASSERT_TRUE(Apply(c.base, patch, out, problem)) << c.name << ": " << problem;
    EXPECT_TRUE(out == c.target) << c.name;
  }
}

TEST_F(DeltaTest, APatchOfAnEditedProgramIsSmall) {
  const Bytes base = ProgramLike(400000, 7), target = Edited(base, 8, 20);
  Bytes patch;
  std::string problem;
  ASSERT_TRUE(MakePatch(base, target, patch, problem)) << problem;
  EXPECT_LT(patch.size(), target.size() / 20);
}

class RefusalTest : public DeltaTest {
 protected:
  void SetUp() override {
    DeltaTest::SetUp();
    base_ = ProgramLike(200000, 11);
    target_ = Edited(base_, 12, 30);
    std::string problem;
    ASSERT_TRUE(MakePatch(base_, target_, patch_, problem)) << problem;
    std::string ignored;
    header_ = *ReadHeader(patch_.data(), patch_.size(), ignored);
  }

  void ExpectRefused(const Bytes& base, const Bytes& patch, const std::string& name, Left left,
                     const char* says = "") {
    Bytes out;
    std::string problem;
    EXPECT_FALSE(Apply(base, patch, out, problem)) << name;
    EXPECT_FALSE(problem.empty()) << name;
    EXPECT_NE(problem.find(says), std::string::npos) << name << ": " << problem;
    EXPECT_EQ(OutputLeft(), left) << name;
  }

  Bytes base_, target_, patch_;
  PatchHeader header_;
};

TEST_F(RefusalTest, ADamagedPatch) {
  const size_t control = kHeaderBytes, difference = control + header_.streamBytes[0],
               extra = difference + header_.streamBytes[1];
  // The header and the base are checked before the output is created.
  const Left early = Left::AsItWas, late = Left::Gone;
  const struct {
    const char* name;
    size_t at;
    Left left;
  } cases[] = {
      {"magic", 0, early},
      {"base size", 8, early},
      {"target size", 16, late},
      {"base CRC", 24, early},
      {"target CRC", 28, late},
      {"dictionary size", 34, early},
      {"flags", 36, early},
      {"control length", 40, early},
      {"extra length", 56, early},
      {"control stream", control + 3, late},
      {"difference stream", difference + header_.streamBytes[1] / 2, late},
      {"extra stream", extra + header_.streamBytes[2] / 2, late},
      {"last byte", patch_.size() - 1, late},
  };
  for (const auto& c : cases) {
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
      Bytes damaged = patch_;
      damaged[c.at] ^= flip;
      ExpectRefused(base_, damaged, c.name + std::string(" ^ ") + std::to_string(flip), c.left);
    }
  }
}

// Every byte of a small patch damaged in turn: the apply either refuses, the
// output gone, or (where the damage cannot matter) gives the target exactly.
TEST_F(DeltaTest, NoDamagedByteGivesAWrongFile) {
  const Bytes base = ProgramLike(3000, 21), target = Edited(base, 22, 6);
  Bytes patch;
  std::string problem;
  ASSERT_TRUE(MakePatch(base, target, patch, problem)) << problem;
  size_t refused = 0;
  for (size_t at = 0; at < patch.size(); ++at) {
    Bytes damaged = patch, out;
    damaged[at] ^= 0x10;
    if (Apply(base, damaged, out, problem)) {
      EXPECT_TRUE(out == target) << "byte " << at;
    } else {
      ++refused;
      EXPECT_TRUE(OutputLeft()) << "byte " << at;
    }
  }
  EXPECT_GT(refused, patch.size() * 9 / 10);
}

TEST_F(RefusalTest, ATruncatedOrLengthenedPatch) {
  for (size_t keep : {size_t{0}, size_t{10}, kHeaderBytes - 1, kHeaderBytes, kHeaderBytes + 5, patch_.size() / 2,
                      patch_.size() - 1})
    ExpectRefused(base_, Bytes(patch_.begin(), patch_.begin() + static_cast<long>(keep)),
                  "kept " + std::to_string(keep), Left::AsItWas);
  Bytes longer = patch_;
  longer.push_back(0);
  ExpectRefused(base_, longer, "one byte more", Left::AsItWas);
}

TEST_F(RefusalTest, AWrongBase) {
  Bytes sameSize = base_;
  sameSize[base_.size() / 2] ^= 1;
  // Told before anything is written, not found out from the result: a file
  // already at the output's path stays as it was.
  const char* says = "the base file is not the one";
  ExpectRefused(sameSize, patch_, "one byte changed", Left::AsItWas, says);
  ExpectRefused(Bytes(base_.begin(), base_.end() - 1), patch_, "one byte short", Left::AsItWas, says);
  ExpectRefused(target_, patch_, "the target itself", Left::AsItWas, says);
  ExpectRefused({}, patch_, "empty", Left::AsItWas, says);
}

TEST_F(RefusalTest, MissingFiles) {
  std::string problem;
  Write(Path("base"), base_);
  Write(Path("patch"), patch_);
  EXPECT_FALSE(ApplyPatchFile(Path("none").string(), Path("patch").string(), Path("out").string(), problem));
  EXPECT_FALSE(fs::exists(Path("out")));
  EXPECT_FALSE(ApplyPatchFile(Path("base").string(), Path("none").string(), Path("out").string(), problem));
  EXPECT_FALSE(fs::exists(Path("out")));
  EXPECT_FALSE(ApplyPatchFile(Path("base").string(), Path("patch").string(), Path("no/such/out").string(), problem));
  EXPECT_TRUE(ApplyPatchFile(Path("base").string(), Path("patch").string(), Path("out").string(), problem)) << problem;
  EXPECT_TRUE(Read(Path("out")) == target_);
}

// Control triples whose add or move would take the position in the base
// beyond the farthest it may stray, or beyond what int64_t holds, are
// refused before the step is taken. Over an empty base to a one-byte target.
TEST_F(DeltaTest, StepsBeyondTheFarthestPositionAreRefused) {
  constexpr int64_t kFar = int64_t{1} << 62;
  struct Triple {
    int64_t add, copy, move;
  };
  const struct {
    const char* name;
    std::vector<Triple> triples;
    bool applies;
  } cases[] = {
      {"to the farthest and back", {{0, 0, kFar}, {0, 0, -kFar}, {1, 0, 0}}, true},
      {"to the nearest and back", {{0, 0, -kFar}, {0, 0, kFar}, {1, 0, 0}}, true},
      {"a move from the farthest after an add", {{0, 0, kFar}, {1, 0, kFar}}, false},
      {"an add from the farthest", {{0, 0, kFar}, {1, 0, 0}}, false},
      {"a move beyond the farthest", {{0, 0, kFar}, {0, 0, 1}, {1, 0, 0}}, false},
      {"a move beyond the nearest", {{0, 0, -kFar}, {0, 0, -1}, {1, 0, 0}}, false},
      {"a move larger than the farthest", {{0, 0, kFar + 1}, {1, 0, 0}}, false},
      {"the largest move there is", {{1, 0, INT64_MAX}}, false},
      {"the largest move back there is", {{1, 0, -INT64_MAX}}, false},
  };
  const Bytes target{0};
  PatchHeader header;
  header.targetSize = target.size();
  header.baseCrc = ~catalogue::Crc32Update(catalogue::kCrcInitial, nullptr, 0);
  header.targetCrc = ~catalogue::Crc32Update(catalogue::kCrcInitial, target.data(), target.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes control;
    for (const Triple& triple : c.triples) {
      for (int64_t number : {triple.add, triple.copy, triple.move}) {
        uint8_t bytes[8];
        WriteOfftin(number, bytes);
        control.insert(control.end(), bytes, bytes + 8);
      }
    }
    const Bytes patch = HandMadePatch(header, Encode(control), Encode(Bytes{0}), Encode(Bytes{}));
    Bytes out;
    std::string problem;
    EXPECT_EQ(Apply({}, patch, out, problem), c.applies) << problem;
    if (c.applies) {
      EXPECT_TRUE(out == target);
    } else {
      EXPECT_NE(problem.find("control stream is damaged"), std::string::npos) << problem;
      EXPECT_EQ(OutputLeft(), Left::Gone);
    }
  }
}

// A hand-made patch over a 100 MB base (sparse, all zeros): the target is
// the base with every byte raised by one, so that the whole file passes
// through the difference stream. The apply must not take memory in
// proportion to the file.
TEST_F(DeltaTest, ApplyingTo100MegabytesTakesLittleMemory) {
  constexpr uint64_t kSize = 100ull << 20;
  {
    std::FILE* base = std::fopen(Path("base").c_str(), "wb");
    ASSERT_TRUE(base);
    ASSERT_EQ(ftruncate(fileno(base), static_cast<off_t>(kSize)), 0);
    std::fclose(base);
  }
  const auto encode = [](const std::function<size_t(uint8_t*, size_t)>& source) {
    return Encode(source, kHandMadeDictionary);
  };
  Bytes control(24);
  WriteOfftin(static_cast<int64_t>(kSize), control.data());
  uint64_t left = kSize;
  const Bytes difference = encode([&](uint8_t* out, size_t count) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(left, count));
    std::fill_n(out, step, uint8_t{1});
    left -= step;
    return step;
  });
  bool once = true;
  const Bytes controlStream = encode([&](uint8_t* out, size_t) {
    if (!once) return size_t{0};
    once = false;
    std::copy(control.begin(), control.end(), out);
    return control.size();
  });
  const Bytes extraStream = encode([](uint8_t*, size_t) { return size_t{0}; });

  PatchHeader header;
  header.baseSize = header.targetSize = kSize;
  Bytes chunk(1 << 16, 0), ones(1 << 16, 1);
  uint32_t zeros = catalogue::kCrcInitial, raised = catalogue::kCrcInitial;
  for (uint64_t done = 0; done < kSize; done += chunk.size()) {
    zeros = catalogue::Crc32Update(zeros, chunk.data(), chunk.size());
    raised = catalogue::Crc32Update(raised, ones.data(), ones.size());
  }
  header.baseCrc = ~zeros;
  header.targetCrc = ~raised;
  Write(Path("patch"), HandMadePatch(header, controlStream, difference, extraStream));

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::string problem;
  ASSERT_TRUE(ApplyPatchFile(Path("base").string(), Path("patch").string(), Path("out").string(), problem))
      << problem;
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(fs::file_size(Path("out")), kSize);
  // ru_maxrss is the process's peak in KB; the apply may not lift it far.
  const long grewKb = after.ru_maxrss - before.ru_maxrss;
  RecordProperty("apply_peak_growth_kb", static_cast<int>(grewKb));
  std::printf("peak resident set grew by %ld KB while applying to 100 MB\n", grewKb);
  EXPECT_LT(grewKb, 48L * 1024);
}

}  // namespace
}  // namespace delta
