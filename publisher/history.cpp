/*
 * Keeps earlier publications as numbered folders of expanded files and reads them back for
 * patching. LoadHistory turns each folder from "1" to `kept` into a map from folded key to file
 * path through ReadVersion. RecordInHistory first copies the new files into a "recording" staging
 * folder. Unless IsVersionOne finds them byte-identical to folder "1", it then drops the oldest
 * folder and renames each of the others one number up. Finally it renames the staging folder to
 * "1".
 */
#include "history.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "catalogue/catalogue_text.h"

namespace fs = std::filesystem;

namespace publisher {
namespace {

// generic_string gives "/" separators on every platform, so "Install_/setup.ex_" becomes the
// catalogue form "Install_\setup.ex_".
std::string KeyOfPath(const fs::path& relative) {
  std::string key = relative.generic_string();
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

// The reverse turn: "/" is a separator to std::filesystem on every platform, so a key with "\"
// still yields nested folders under the staging folder.
fs::path PathOfKey(std::string key) {
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// Any iteration error gives false, and entries added before it stay in `version`.
bool ReadVersion(const fs::path& folder, KeptVersion& version) {
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) return false;
  // increment(error) reports a failing step through `error` instead of throwing, so an unreadable
  // subfolder fails the version rather than the run.
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    if (it->is_regular_file(error))
      version[catalogue::FoldCase(KeyOfPath(it->path().lexically_relative(folder)))] = it->path();
  }
  return !error;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Different sizes, or a size that cannot be read, settle it without opening either file.
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

bool IsVersionOne(const fs::path& folder, const std::vector<RecordedFile>& files) {
  KeptVersion last;
  // Equal counts are required, so a publication that only removes files from version 1 still
  // counts as new.
  if (!fs::is_directory(folder / "1") || !ReadVersion(folder / "1", last) || last.size() != files.size())
    return false;
  for (const RecordedFile& file : files) {
    auto kept = last.find(catalogue::FoldCase(file.key));
    if (kept == last.end() || !SameBytes(kept->second, file.expanded)) return false;
  }
  return true;
}

}  // namespace

// A missing numbered folder is skipped without warning: with kept 3 and only "1" and "3" present,
// two maps come back, newest first.
std::vector<KeptVersion> LoadHistory(const fs::path& folder, unsigned kept, std::vector<std::string>& warnings) {
  std::vector<KeptVersion> versions;
  for (unsigned n = 1; n <= kept; ++n) {
    const fs::path path = folder / std::to_string(n);
    std::error_code error;
    if (!fs::is_directory(path, error)) continue;
    KeptVersion version;
    if (ReadVersion(path, version))
      versions.push_back(std::move(version));
    else
      warnings.push_back("cannot read the earlier publication in " + path.string() + ": no patches from it");
  }
  return versions;
}

bool RecordInHistory(const fs::path& folder, unsigned kept, const std::vector<RecordedFile>& files,
                     std::string& why) {
  // Keeping none succeeds without touching the folder.
  if (kept == 0) return true;
  std::error_code error;
  const fs::path staging = folder / "recording";
  // Clears any staging left by an earlier failed run so its files cannot slip into the new
  // version.
  fs::remove_all(staging, error);
  for (const RecordedFile& file : files) {
    const fs::path target = staging / PathOfKey(file.key);
    fs::create_directories(target.parent_path(), error);
    if (error || !fs::copy_file(file.expanded, target, fs::copy_options::overwrite_existing, error)) {
      why = "cannot keep " + file.expanded.string() + " in " + folder.string() + ": " + error.message();
      fs::remove_all(staging, error);
      return false;
    }
  }
  // Compared before any renaming, since the rotation below moves "1" away.
  const bool republished = IsVersionOne(folder, files);
  if (!republished) {
    fs::remove_all(folder / std::to_string(kept), error);
    // Counts down from kept-1 to 1, each target being free first: with kept 3, "2" goes to "3",
    // then "1" to "2". A gap is skipped by the exists test.
    for (unsigned n = kept; n-- > 1;) {
      const fs::path from = folder / std::to_string(n);
      if (fs::exists(from, error)) fs::rename(from, folder / std::to_string(n + 1), error);
      if (error) {
        why = "cannot move " + from.string() + " back: " + error.message();
        return false;
      }
    }
  }
  // On a republication this drops the old "1"; otherwise "1" was already renamed to "2" and
  // nothing is removed.
  fs::remove_all(folder / "1", error);
  fs::rename(staging, folder / "1", error);
  if (error) {
    why = "cannot keep the publication in " + folder.string() + ": " + error.message();
    return false;
  }
  return true;
}

}  // namespace publisher
