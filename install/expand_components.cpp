#include "install/expand_components.h"

#include <windows.h>
#include <cstdint>
#include <optional>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/entry_file_time.h"
#include "catalogue/safe_path.h"
#include "env/path_text.h"
#include "install/expand_lz.h"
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

// A time the catalogue gives that cannot be set is logged: the file itself
// is expanded and listed, and keeps the time the expansion gave.
void StampFromCatalogue(const std::string& target, const std::string& relativeTarget,
                        const catalogue::CatalogueIndex& catalogue,
                        transfer::ErrorReport& report) {
  auto value = catalogue.Value("Install", "Install\\" + FileNameOf(target));
  if (!value) return;  // keeps the time the expansion gave
  FILETIME written = catalogue::EntryFileTime(catalogue::CatalogueEntry(*value));
  win32::FileHandle file =
      win32::OpenFileRetrying(target, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (file && ::SetFileTime(file.get(), nullptr, nullptr, &written)) return;
  const DWORD code = ::GetLastError();
  report.LogText(ErrorCaption(" SetFileTime[" + relativeTarget + "]"),
                 transfer::ErrorReport::SystemErrorText(code));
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

  // A download is held since its check; any other file is opened now. One
  // that will not open yet is asked about below, with the name it has.
  win32::FileHandle from = OpenExpansionSource(source);
  std::optional<LzHeader> header;
  if (from) header = ReadLzHeader(from.get());
  const std::string expanded =
      header && header->compressed ? ExpandedName(source, header->missing) : source;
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
  // Each try writes the target afresh from the source's start: a copy that
  // failed half-way must not go on from where it stopped.
  LONG copied = -1;
  bool targetWritten = false;
  for (;;) {
    DWORD cause = ERROR_SUCCESS;
    std::string failed;
    if (!from) from = OpenExpansionSource(source);
    if (!from) {
      cause = ::GetLastError();
      failed = "CreateFile[" + entry + "]";
    } else if (win32::FileHandle to = CreateExpansionTarget(written); !to) {
      cause = ::GetLastError();
      failed = "CreateFile[" + relativeTarget + "]";
    } else {
      targetWritten = true;
      copied = LzCopyHandles(from.get(), to.get(), &cause);
      if (copied < 0) failed = "LZCopy[" + entry + "]";
    }
    if (copied >= 0) break;
    // The prompt names the system's cause; the log keeps which file met it.
    report.LogText(ErrorCaption(" " + failed), transfer::ErrorReport::SystemErrorText(cause));
    if (!retry(cause)) {
      // What a failed copy left is no file of the package.
      if (targetWritten) ::DeleteFileA(written.c_str());
      return Outcome::GaveUp;
    }
  }

  if (!header) header = ReadLzHeader(from.get());
  // The expansion has read the source: it is let go (an in-place target
  // takes its name next).
  from.reset();
  if (header && header->compressed && static_cast<uint32_t>(copied) != header->length) {
    ::DeleteFileA(written.c_str());
    report.ReportSystemError(ErrorCaption(" LZCopy[" + entry + "]"), ERROR_INVALID_DATA);
    return Outcome::Damaged;
  }
  if (inPlace && !win32::MoveFileRetrying(written, target, MOVEFILE_REPLACE_EXISTING)) {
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
  StampFromCatalogue(target, relativeTarget, catalogue, report);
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
