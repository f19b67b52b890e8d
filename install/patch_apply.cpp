#include "install/patch_apply.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "catalogue/file_crc.h"
#include "catalogue/safe_path.h"
#include "delta/delta.h"
#include "install/expand_lz.h"
#include "install/expansion_target.h"
#include "szdd.h"
#include "transfer/error_report.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/held_files.h"

namespace install {
namespace {

// The patched file, mapped for reading: the compressor reads it where it
// lies, so a large file costs address space, not a copy in memory.
struct ViewTraits {
  using Type = const void*;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type view) noexcept { ::UnmapViewOfFile(view); }
};

class MappedFile {
 public:
  bool Open(const std::string& path, std::string& problem) {
    file_ = win32::OpenFileRetrying(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    LARGE_INTEGER size{};
    if (!file_ || !::GetFileSizeEx(file_.get(), &size)) return Failed(problem);
    // What one compressed file's header can announce.
    if (static_cast<uint64_t>(size.QuadPart) > UINT32_MAX) {
      problem = "the patched file is larger than a compressed file can hold";
      return false;
    }
    size_ = static_cast<size_t>(size.QuadPart);
    if (size_ == 0) return true;  // nothing to map
    mapping_.reset(::CreateFileMappingA(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) return Failed(problem);
    view_.reset(::MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
    return view_ ? true : Failed(problem);
  }
  const uint8_t* Data() const { return static_cast<const uint8_t*>(view_.get()); }
  size_t Size() const { return size_; }

 private:
  static bool Failed(std::string& problem) {
    problem = "the patched file cannot be read: " +
              transfer::ErrorReport::SystemErrorText(::GetLastError());
    return false;
  }
  win32::FileHandle file_;
  win32::KernelHandle mapping_;
  win32::UniqueHandle<ViewTraits> view_;
  size_t size_ = 0;
};

// The compressed file written as the compressor makes it: memory for a
// piece of it, not for the whole.
bool CompressInto(const std::string& path, const MappedFile& expanded, char missing, std::string& problem) {
  win32::FileHandle file = win32::OpenFileRetrying(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  const bool written =
      file && szdd::Compress(expanded.Data(), expanded.Size(), missing, [&](const uint8_t* bytes, size_t count) {
        while (count > 0) {
          DWORD wrote = 0;
          const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1u << 20));
          if (!::WriteFile(file.get(), bytes, want, &wrote, nullptr) || wrote == 0) return false;
          bytes += wrote;
          count -= wrote;
        }
        return true;
      });
  if (!written)
    problem = "the compressed file cannot be written: " + transfer::ErrorReport::SystemErrorText(::GetLastError());
  return written;
}

bool Make(const std::string& workFolder, const std::string& key, const std::string& patchEntry,
          const std::string& patched, const InstalledBase& base, const catalogue::CatalogueIndex& catalogue,
          const std::string& directory, const transfer::DownloadCheck& check, std::string& problem) {
  const std::string target = workFolder + key;
  std::string applyProblem;
  if (!delta::ApplyPatchFile(base.path, workFolder + patchEntry, patched, applyProblem)) {
    problem = "it does not apply to " + base.path + ": " + applyProblem;
    return false;
  }
  bool compressed = false;
  {
    MappedFile expanded;
    compressed = expanded.Open(patched, problem) && CompressInto(target, expanded, base.missing, problem);
  }  // closed: the patched copy can go now, whatever happened
  ::DeleteFileA(patched.c_str());
  if (!compressed) return false;
  // Held before its checks read it, as the download step holds a download.
  if (!win32::HeldDownloads().Hold(target)) {
    problem = "the compressed file cannot be held: " +
              transfer::ErrorReport::SystemErrorText(::GetLastError());
  } else if (!catalogue::VerifyFileCrc(catalogue, directory, workFolder, key)) {
    problem = "the file it gives fails its size or CRC-32 check";
  } else if (check && !(problem = check(workFolder, key)).empty()) {
    problem = "the file it gives fails its check: " + problem;
  } else {
    return true;
  }
  return false;
}

}  // namespace

std::optional<InstalledBase> FindInstalledBase(const std::string& installation,
                                               const std::string& key) {
  const std::string compressed = installation + key;
  win32::FileHandle file = win32::OpenFileRetrying(compressed, GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (!file) return std::nullopt;
  const std::optional<LzHeader> header = ReadLzHeader(file.get());
  if (!header || !header->compressed) return std::nullopt;
  const std::string target = ExpandedTarget(key, ExpandedName(compressed, header->missing));
  if (!catalogue::IsSafeRelativePath(target)) return std::nullopt;
  return InstalledBase{installation + target, header->missing};
}

bool MakeFileFromPatch(const std::string& workFolder, const std::string& key,
                       const std::string& patchEntry, const InstalledBase& base,
                       const catalogue::CatalogueIndex& catalogue, const std::string& directory,
                       const transfer::DownloadCheck& check, std::string& problem) {
  // Both come from the server's catalogue: one that leads out of the work
  // folder names nothing this step may write or delete.
  if (!catalogue::IsSafeRelativePath(key) || !catalogue::IsSafeRelativePath(patchEntry)) {
    problem = "the key or the patch's name is not a safe relative path";
    return false;
  }
  const std::string patched = workFolder + patchEntry + ".out";
  const std::string target = workFolder + key;
  // What lies there (the installed compressed copy) is replaced either way:
  // by the patched file, or by the full download.
  win32::HeldDownloads().Release(target);
  ::DeleteFileA(target.c_str());
  bool made = false;
  try {
    made = Make(workFolder, key, patchEntry, patched, base, catalogue, directory, check, problem);
  } catch (const std::bad_alloc&) {
    // A 32-bit process may lack the memory a large file's buffers need;
    // the full download does without them.
    problem = "not enough memory";
  }
  if (made) return true;
  win32::HeldDownloads().Release(target);
  ::DeleteFileA(target.c_str());
  ::DeleteFileA(patched.c_str());
  return false;
}

}  // namespace install
