#include "install/expand_components.h"

#include <windows.h>
#include <lzexpand.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/entry_file_time.h"
#include "catalogue/safe_path.h"
#include "env/path_text.h"
#include "install/expansion_target.h"
#include "resources/ids.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/resources.h"

namespace install {

using transfer::ErrorCaption;

namespace {

// Added to the name of a file expanded beside its source (see ExpandOne).
constexpr const char* kBesideSuffix = ".~EX";

win32::LzFile OpenLz(const std::string& path, WORD style) {
  OFSTRUCT open{};
  std::string buffer = path;  // LZOpenFileA takes a writable name
  INT handle = ::LZOpenFileA(buffer.data(), &open, style);
  return win32::LzFile(handle < 0 ? -1 : handle);
}

// The expanded length a compressed file's header announces; nothing for a
// file that is not compressed (the LZ library copies those as they are).
std::optional<uint32_t> AnnouncedLength(const std::string& path) {
  win32::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  unsigned char header[14];
  DWORD read = 0;
  if (!::ReadFile(file.get(), header, sizeof header, &read, nullptr) || read != sizeof header)
    return std::nullopt;
  static const unsigned char kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
  return uint32_t{header[10]} | (uint32_t{header[11]} << 8) | (uint32_t{header[12]} << 16) |
         (uint32_t{header[13]} << 24);
}

void StampFromCatalogue(const std::string& target, const catalogue::CatalogueIndex& catalogue) {
  auto value = catalogue.Value("Install", "Install\\" + FileNameOf(target));
  if (!value) return;  // keeps the time the expansion gave
  FILETIME written = catalogue::EntryFileTime(catalogue::CatalogueEntry(*value));
  win32::FileHandle file(::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  if (file) ::SetFileTime(file.get(), nullptr, nullptr, &written);
}

// Why a file would not open as the expansion opens it: the system's own
// code, which the LZ library does not hand on.
DWORD OpenFailure(const std::string& path, bool forWriting) {
  ::SetLastError(ERROR_SUCCESS);
  win32::FileHandle file(::CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                                       FILE_SHARE_READ, nullptr,
                                       forWriting ? OPEN_ALWAYS : OPEN_EXISTING, 0, nullptr));
  const DWORD code = ::GetLastError();
  if (file) {
    // It opens now: the code is the LZ library's secret. A file this look
    // made is no file of the package.
    if (forWriting && code != ERROR_ALREADY_EXISTS) {
      file.reset();
      ::DeleteFileA(path.c_str());
    }
    return ERROR_OPEN_FAILED;
  }
  return code == ERROR_SUCCESS ? ERROR_OPEN_FAILED : code;
}

// The system's code for a copy that failed with the LZ library's result.
DWORD CopyFailure(LONG result, DWORD lastError) {
  if (lastError != ERROR_SUCCESS) return lastError;
  switch (result) {
    case LZERROR_READ:
      return ERROR_READ_FAULT;
    case LZERROR_WRITE:
      return ERROR_WRITE_FAULT;
    case LZERROR_GLOBALLOC:
    case LZERROR_GLOBLOCK:
      return ERROR_NOT_ENOUGH_MEMORY;
    case LZERROR_BADVALUE:
    case LZERROR_UNKNOWNALG:
      return ERROR_INVALID_DATA;
    default:
      return ERROR_INVALID_HANDLE;
  }
}

enum class Outcome { Expanded, Skipped, GaveUp, Damaged };

Outcome ExpandOne(const env::RunEnvironment& run, const std::string& entry,
                  const catalogue::CatalogueIndex& catalogue, const RetryPrompt& retry,
                  transfer::ErrorReport& report) {
  const std::string workFolder = run.WorkFolder();
  if (!catalogue::IsSafeRelativePath(entry)) {
    report.LogText(ErrorCaption(" ExpandComponentFiles"), "unsafe path skipped: " + entry);
    return Outcome::Skipped;
  }
  const std::string source = workFolder + entry;

  char expanded[MAX_PATH] = {};
  std::string sourceBuffer = source;
  if (!win32::FitsPathBuffer(source) || ::GetExpandedNameA(sourceBuffer.data(), expanded) != 1)
    std::snprintf(expanded, sizeof expanded, "%s", source.c_str());
  const std::string relativeTarget = ExpandedTarget(entry, expanded);
  if (!catalogue::IsSafeRelativePath(relativeTarget)) {
    report.LogText(ErrorCaption(" ExpandComponentFiles"),
                   "unsafe target skipped: " + relativeTarget);
    return Outcome::Skipped;
  }
  const std::string target = workFolder + relativeTarget;
  // An entry outside the compressed folder that already has the name it
  // expands to (a plain file of such a folder, or a compressed one that kept
  // its name) is its own target: opening the target for writing would empty
  // the only copy. It is expanded beside itself and then put in its place.
  const bool inPlace = env::ToUpper(source) == env::ToUpper(target);
  const std::string written = inPlace ? target + kBesideSuffix : target;

  win32::CreateFolder(win32::FolderOf(target), {.levels = win32::FolderCreation::Levels::LastOnly});
  // Each try opens both files afresh: a copy that failed half-way must not
  // go on from where it stopped, and a file that would not open (which the
  // LZ library may not report through LZCopy) is a failure like any other.
  LONG copied = -1;
  bool targetWritten = false;
  for (;;) {
    DWORD cause = ERROR_SUCCESS;
    std::string failed;
    {
      win32::LzFile from = OpenLz(source, OF_READ);
      win32::LzFile to;
      if (from) to = OpenLz(written, OF_CREATE);
      targetWritten = targetWritten || to;
      if (!from) {
        failed = "LZOpenFile[" + entry + "]";
        cause = OpenFailure(source, false);
      } else if (!to) {
        failed = "LZOpenFile[" + relativeTarget + "]";
        cause = OpenFailure(written, true);
      } else {
        ::SetLastError(ERROR_SUCCESS);
        copied = ::LZCopy(from.get(), to.get());
        if (copied < 0) {
          failed = "LZCopy[" + entry + "]";
          cause = CopyFailure(copied, ::GetLastError());
        }
      }
    }
    if (copied >= 0) break;
    // The prompt speaks of a full disk; the log says what it really was.
    report.LogText(ErrorCaption(" " + failed), transfer::ErrorReport::SystemErrorText(cause));
    if (!retry()) {
      // What a failed copy left is no file of the package.
      if (targetWritten) ::DeleteFileA(written.c_str());
      return Outcome::GaveUp;
    }
  }

  auto announced = AnnouncedLength(source);
  if (announced && static_cast<uint32_t>(copied) != *announced) {
    ::DeleteFileA(written.c_str());
    report.ReportSystemError(ErrorCaption(" LZCopy[" + entry + "]"), ERROR_INVALID_DATA);
    return Outcome::Damaged;
  }
  if (inPlace && !::MoveFileExA(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD code = ::GetLastError();
    ::DeleteFileA(written.c_str());
    report.ReportSystemError(ErrorCaption(" MoveFileEx[" + entry + "]"), code);
    return Outcome::Damaged;
  }

  // Expanded but not listed, the file would never be placed.
  catalogue::AppendCheck listed;
  if (!listed.Append(run.CopyLogFile(), relativeTarget + "\n")) {
    report.ReportSystemError(ErrorCaption(" webcopy.log[" + run.CopyLogFile() + "]"), listed.Error());
    return Outcome::Damaged;
  }
  StampFromCatalogue(target, catalogue);
  return Outcome::Expanded;
}

}  // namespace

bool ExpandComponentFiles(const env::RunEnvironment& run, const catalogue::TextList& downloaded,
                          const RetryPrompt& retry, transfer::ErrorReport& report) {
  // The server catalogue, read once: a look-up per file in the file itself
  // would make the cost grow with the square of the package. It gives the
  // same answers as GetCatalogueValue.
  const auto catalogue = catalogue::CatalogueIndex::FromFile(run.WorkFolder() + "versions.ini");
  for (const std::string& entry : downloaded) {
    Outcome outcome = ExpandOne(run, entry, catalogue, retry, report);
    if (outcome == Outcome::GaveUp || outcome == Outcome::Damaged) return false;
  }
  return true;
}

}  // namespace install
