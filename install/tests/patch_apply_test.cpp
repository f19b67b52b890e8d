// A component file made from a patch: the installed copy found through its
// compressed copy's header; the result compressed as the publisher
// compresses, held and checked like a download; every failure leaving
// neither the file nor the patched copy behind.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/catalogue_index.h"
#include "catalogue/file_crc.h"
#include "install/patch_apply.h"
#include "install/tests/expansion_fixture.h"
#include "install/tests/sparse_patch.h"
#include "testing/scratch.h"
#include "win32/held_files.h"

// Allocations of at least this many bytes fail while it is set (0: none):
// a stand-in for a 32-bit process that lacks the memory a large buffer
// needs. The test program's own operator new, so the code under test is
// left as it ships; it takes from malloc, as the runtime's does, whose
// operator delete gives back.
std::atomic<size_t> g_failAllocationsFrom{0};

void* operator new(std::size_t size) {
  const size_t from = g_failAllocationsFrom;
  if (from != 0 && size >= from) throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

namespace install_tests {
namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

constexpr const char* kKey = "Install_\\x.dl_";

// Program-like bytes: runs that repeat, with a counter through them.
std::string Sample(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    if (i % 64 == 0) state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>((state >> ((i % 4) * 8)) + (i % 64 < 32 ? 0 : i / 4096));
  }
  return bytes;
}

// The next build: a few places changed.
std::string Changed(std::string bytes, const std::string& mark) {
  for (size_t at = 100; at + mark.size() < bytes.size(); at += 5003) bytes.replace(at, mark.size(), mark);
  return bytes;
}

std::string Compressed(const std::string& bytes, char missing) {
  std::vector<uint8_t> packed = szdd::Compress(std::vector<uint8_t>(bytes.begin(), bytes.end()), missing);
  return std::string(packed.begin(), packed.end());
}

class PatchApply : public ExpansionFixture {
 protected:
  PatchApply() {
    installation_ = scratch_.Path("Printer") + "\\";
    for (const char* folder : {"", "Install_", "INSTALL"})
      ::CreateDirectoryA((installation_ + folder).c_str(), nullptr);
    ::CreateDirectoryA((work_ + "patches").c_str(), nullptr);
  }
  ~PatchApply() override { win32::HeldDownloads().ReleaseAll(); }

  // An installation of `bytes` as x.dll; the work folder's catalogue lists
  // `next` compressed.
  void Install(const std::string& bytes, const std::string& next) {
    ASSERT_TRUE(WriteFileBytes(installation_ + kKey, Compressed(bytes, 'l')));
    ASSERT_TRUE(WriteFileBytes(installation_ + "INSTALL\\X.DLL", bytes));
    ASSERT_TRUE(WriteFileBytes(work_ + kKey, Compressed(bytes, 'l')));  // laid before the download
    const std::string listed = Compressed(next, 'l');
    ASSERT_TRUE(WriteFileBytes(scratch_.Path("listed"), listed));
    ASSERT_TRUE(WriteFileBytes(work_ + "versions.ini",
                               std::string("[Install_]\r\n") + kKey + "=1.0.0.2;1;" +
                                   std::to_string(listed.size()) + ";" +
                                   catalogue::FileCrcText(scratch_.Path("listed")) + "\r\n"));
  }

  bool Make(const std::string& patch, std::string& problem,
            const transfer::DownloadCheck& check = nullptr) {
    EXPECT_TRUE(WriteFileBytes(work_ + "patches\\p.pat", patch));
    auto base = install::FindInstalledBase(installation_, kKey);
    EXPECT_TRUE(base);
    if (!base) return false;
    return install::MakeFileFromPatch(work_, kKey, "patches\\p.pat", *base,
                                      catalogue::CatalogueIndex::FromFile(work_ + "versions.ini"),
                                      "Install_", check, problem);
  }

  std::string installation_;
};

TEST_F(PatchApply, TheInstalledCopyIsNamedByItsCompressedCopysHeader) {
  const std::string bytes = Sample(3000, 1);
  const struct {
    const char* name;
    const char* key;
    std::string installed;  // the compressed copy's bytes; empty: none
    std::optional<std::string> path;
    char missing;
  } cases[] = {
      {"a library", "Install_\\x.dl_", Compressed(bytes, 'l'), "INSTALL\\X.DLL", 'l'},
      {"a name whose last letter the header gives", "Install_\\sub\\y.tx_", Compressed(bytes, 't'),
       "INSTALL\\SUB\\Y.TXT", 't'},
      {"a name without extension", "Install_\\README._", Compressed(bytes, 0), "INSTALL\\README", 0},
      {"no compressed copy", "Install_\\z.dl_", "", std::nullopt, 0},
      {"a copy that is not compressed", "Install_\\w.dl_", bytes, std::nullopt, 0},
  };
  ::CreateDirectoryA((installation_ + "Install_\\sub").c_str(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.installed.empty()) {
      ASSERT_TRUE(WriteFileBytes(installation_ + c.key, c.installed));
    }
    auto base = install::FindInstalledBase(installation_, c.key);
    ASSERT_EQ(base.has_value(), c.path.has_value());
    if (!base) continue;
    EXPECT_EQ(base->path, installation_ + *c.path);
    EXPECT_EQ(base->missing, c.missing);
  }
}

TEST_F(PatchApply, APatchMakesTheListedFileHeldForTheExpansion) {
  const std::string old = Sample(40000, 2), next = Changed(old, "two");
  ASSERT_NO_FATAL_FAILURE(Install(old, next));
  std::string checkedFolder, checkedKey, problem;
  const bool made = Make(install_testing::SparsePatch(old, next), problem,
                         [&](const std::string& folder, const std::string& key) {
                           checkedFolder = folder;
                           checkedKey = key;
                           return std::string();
                         });
  ASSERT_TRUE(made) << problem;
  EXPECT_TRUE(ReadFileBytes(work_ + kKey) == Compressed(next, 'l'));
  EXPECT_EQ(checkedFolder, work_);
  EXPECT_EQ(checkedKey, kKey);
  EXPECT_TRUE(win32::HeldDownloads().IsHeld(work_ + kKey));
  EXPECT_EQ(::GetFileAttributesA((work_ + "patches\\p.pat.out").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PatchApply, EveryFailureLeavesNothingForTheExpansion) {
  const std::string old = Sample(40000, 3), next = Changed(old, "two");
  const std::string good = install_testing::SparsePatch(old, next);
  std::string damaged = good;
  damaged[damaged.size() - 20] = static_cast<char>(damaged[damaged.size() - 20] ^ 0x40);
  const struct {
    const char* name;
    std::string patch;
    bool removeBase;
    std::string refusal;  // the check's answer
    const char* problem;
  } cases[] = {
      {"made for another base", install_testing::SparsePatch(Sample(40000, 9), next), false, "",
       "the base file is not the one the patch was made for"},
      {"damaged", damaged, false, "", "does not apply to"},
      {"the base is gone", good, true, "", "does not apply to"},
      {"giving another file", install_testing::SparsePatch(old, Changed(old, "six")), false, "",
       "fails its size or CRC-32 check"},
      {"refused by the signed digest", good, false, "signature digest mismatch",
       "fails its check: signature digest mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Install(old, next));
    if (c.removeBase) {
      ASSERT_TRUE(::DeleteFileA((installation_ + "INSTALL\\X.DLL").c_str()));
    }
    std::string problem;
    EXPECT_FALSE(Make(c.patch, problem, [&](const std::string&, const std::string&) {
      return c.refusal;
    }));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(::GetFileAttributesA((work_ + kKey).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the full download takes its place";
    EXPECT_FALSE(win32::HeldDownloads().IsHeld(work_ + kKey));
    EXPECT_EQ(::GetFileAttributesA((work_ + "patches\\p.pat.out").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// Both name paths under the work folder that the step writes and deletes:
// one that leads elsewhere is refused before anything is touched.
TEST_F(PatchApply, AnUnsafeKeyOrPatchNameIsRefusedBeforeAnythingIsTouched) {
  const std::string old = Sample(40000, 5), next = Changed(old, "two");
  const struct {
    const char* name;
    const char* key;
    const char* entry;
    const char* bystander;  // a file the step would have deleted or written, below the scratch folder
  } cases[] = {
      {"a key up out of the work folder", "..\\x.dl_", "patches\\p.pat", "..\\x.dl_"},
      {"a key that climbs back", "Install_\\..\\..\\x.dl_", "patches\\p.pat", "..\\x.dl_"},
      {"a key with a stream name", "Install_\\x.dl_:hidden", "patches\\p.pat", nullptr},
      {"a patch up out of the work folder", kKey, "..\\p.pat", "..\\p.pat.out"},
      {"a patch with an empty part", kKey, "patches\\\\p.pat", nullptr},
  };
  const install::InstalledBase base{installation_ + "INSTALL\\X.DLL", 'l'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Install(old, next));
    ASSERT_TRUE(WriteFileBytes(work_ + "patches\\p.pat", install_testing::SparsePatch(old, next)));
    ASSERT_TRUE(WriteFileBytes(work_ + "..\\p.pat", install_testing::SparsePatch(old, next)));
    if (c.bystander) {
      ASSERT_TRUE(WriteFileBytes(work_ + c.bystander, "not the step's"));
    }
    std::string problem;
    EXPECT_FALSE(install::MakeFileFromPatch(work_, c.key, c.entry, base,
                                            catalogue::CatalogueIndex::FromFile(work_ + "versions.ini"),
                                            "Install_", nullptr, problem));
    EXPECT_NE(problem.find("not a safe relative path"), std::string::npos) << problem;
    if (c.bystander) {
      EXPECT_EQ(ReadFileBytes(work_ + c.bystander), "not the step's");
      ::DeleteFileA((work_ + c.bystander).c_str());
    }
    EXPECT_TRUE(ReadFileBytes(work_ + kKey) == Compressed(old, 'l')) << "the laid copy stays";
    EXPECT_FALSE(win32::HeldDownloads().IsHeld(work_ + kKey));
  }
}

// Reserves stretches of `from` bytes of the address space while it lives,
// until none is left: no view or allocation that large can then be made, as
// in a 32-bit process whose address space is used up or cut into pieces.
class AddressSpaceTaken {
 public:
  explicit AddressSpaceTaken(size_t from) {
    // Where the system itself would place it, until nowhere is left: under
    // Wine that includes the reserve it keeps for its own placements.
    for (int i = 0; i < 4096; ++i) {
      void* reserved = ::VirtualAlloc(nullptr, from, MEM_RESERVE, PAGE_NOACCESS);
      if (!reserved) break;
      reserved_.push_back(reserved);
    }
  }
  ~AddressSpaceTaken() {
    for (void* reserved : reserved_) ::VirtualFree(reserved, 0, MEM_RELEASE);
  }
  AddressSpaceTaken(const AddressSpaceTaken&) = delete;
  AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;
  size_t Stretches() const { return reserved_.size(); }

 private:
  std::vector<void*> reserved_;
};

// What a large file needs and a 32-bit process may not have (a view of the
// patched copy, a large buffer): the step fails, leaving neither the key's
// file nor the patched copy, and the full file is fetched.
TEST_F(PatchApply, WithoutTheMemoryALargeFileNeedsTheFullFileIsFetched) {
  const std::string old = Sample(16u << 20, 6), next = Changed(old, "two");
  const std::string patch = install_testing::SparsePatch(old, next);
  const install::InstalledBase base{installation_ + "INSTALL\\X.DLL", 'l'};
  const struct {
    const char* name;
    size_t addressSpaceFrom;    // 0: all there is
    size_t allocationsFailFrom;  // 0: none fail
    const char* problem;
  } cases[] = {
      {"no stretch of address space to view the patched copy in", 8u << 20, 0, "cannot be read"},
      {"no large buffer", 0, 100u << 10, "not enough memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Install(old, next));
    ASSERT_TRUE(WriteFileBytes(work_ + "patches\\p.pat", patch));
    const auto catalogue = catalogue::CatalogueIndex::FromFile(work_ + "versions.ini");
    std::string problem;
    bool made = true, threw = false;
    size_t stretches = 0;
    {
      std::optional<AddressSpaceTaken> taken;
      if (c.addressSpaceFrom) taken.emplace(c.addressSpaceFrom);
      stretches = taken ? taken->Stretches() : 0;
      g_failAllocationsFrom = c.allocationsFailFrom;
      try {
        made = install::MakeFileFromPatch(work_, kKey, "patches\\p.pat", base, catalogue, "Install_",
                                          nullptr, problem);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      g_failAllocationsFrom = 0;
    }
    if (c.addressSpaceFrom) {
      EXPECT_GT(stretches, 0u);
    }
    EXPECT_FALSE(threw) << "a lack of memory must not end the run";
    EXPECT_FALSE(made);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(::GetFileAttributesA((work_ + kKey).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the full download takes its place";
    EXPECT_FALSE(win32::HeldDownloads().IsHeld(work_ + kKey));
    EXPECT_EQ(::GetFileAttributesA((work_ + "patches\\p.pat.out").c_str()), INVALID_FILE_ATTRIBUTES);
    // Memory back: the same patch makes the file.
    ASSERT_NO_FATAL_FAILURE(Install(old, next));
    EXPECT_TRUE(install::MakeFileFromPatch(work_, kKey, "patches\\p.pat", base, catalogue, "Install_",
                                           nullptr, problem))
        << problem;
    win32::HeldDownloads().ReleaseAll();
  }
}

// The patched copy is compressed where it lies (mapped), so memory grows by
// about the compressed file, not the expanded one as well.
TEST_F(PatchApply, ALargeFileIsMadeWithMemoryForItsCompressedFormOnly) {
  const size_t size = 48u << 20;
  std::string old = Sample(size, 4);
  std::string next = Changed(old, "two");
  ASSERT_NO_FATAL_FAILURE(Install(old, next));
  const std::string patch = install_testing::SparsePatch(old, next);
  const size_t listed = ReadFileBytes(scratch_.Path("listed")).size();
  old.clear();
  old.shrink_to_fit();
  next.clear();
  next.shrink_to_fit();
  // The private bytes, looked at every few milliseconds while the file is made.
  auto privateBytes = [] {
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<size_t>(counters.PagefileUsage);
  };
  const size_t before = privateBytes();
  std::atomic<bool> done{false};
  std::atomic<size_t> peak{before};
  std::thread watcher([&] {
    while (!done) {
      peak = std::max<size_t>(peak, privateBytes());
      ::Sleep(2);
    }
  });
  const DWORD start = ::GetTickCount();
  std::string problem;
  const bool made = Make(patch, problem);
  const DWORD took = ::GetTickCount() - start;
  done = true;
  watcher.join();
  ASSERT_TRUE(made) << problem;
  const size_t grown = peak - before;
  std::printf("patched %zu MB (patch %zu bytes, compressed %zu bytes) in %lu ms; private memory "
              "grew by %zu KB at its peak\n",
              size >> 20, patch.size(), listed, static_cast<unsigned long>(took), grown >> 10);
  EXPECT_LT(grown, listed + (16u << 20));
}

}  // namespace
}  // namespace install_tests
