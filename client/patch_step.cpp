/*
 * Plans, checks and applies binary patches for the selected component files. Plan must run first:
 * it resets the state, loads the work folder's versions.ini into server_, and records each key
 * whose installed copy can serve as a patch base. Queue, QueueBytes and Listings then supply the
 * download step. Apply afterwards builds the files, releases and deletes the patches, and returns
 * the keys that still need their full files. Every size is read from server_ with the directory
 * given to Plan.
 */
#include "client/patch_step.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

#include "catalogue/file_crc.h"
#include "catalogue/patch_list.h"
#include "client/installed_catalogue.h"
#include "win32/crypto.h"
#include "win32/held_files.h"

namespace client {
namespace {

void LogFullFile(const transfer::ErrorReport& report, const std::string& key,
                 const std::string& why) {
  report.LogText(transfer::ErrorCaption(" " + key), why + ": the full file is fetched");
}

}  // namespace

void PatchStep::Plan(const std::string& workFolder, const std::string& installation,
                     const std::string& directory, const catalogue::TextList& selected,
                     std::shared_ptr<const catalogue::DigestTable> digests,
                     const transfer::ErrorReport& report) {
  workFolder_ = workFolder;
  directory_ = directory;
  // Cleared first, so that any early return below leaves Any false.
  choices_.clear();
  patched_.clear();
  // A listing is only as good as the signature over it.
  if (!digests) return;
  // Kept in the object, because QueueBytes, FullBytes and MakeOne read sizes and entries from it
  // later.
  server_ = catalogue::CatalogueIndex::FromFile(workFolder + kCatalogueKey);
  std::string problem;
  const auto listings = catalogue::CataloguePatches(server_, problem);
  if (!listings) {
    report.LogText(transfer::ErrorCaption(std::string(" ") + kCatalogueKey),
                   "no patch used, the [" + std::string(catalogue::kPatchSection) +
                       "] section is unusable: " + problem);
    return;
  }
  if (listings->empty()) return;

  // Filled only by the lambda below, for keys whose installed copy was found and hashed. A key
  // missing here has already been logged.
  std::map<std::string, install::InstalledBase> bases;  // the keys hashed
  const auto installed = [&](const std::string& key) -> std::optional<catalogue::Sha256Digest> {
    const std::optional<install::InstalledBase> base = install::FindInstalledBase(installation, key);
    if (!base) {
      LogFullFile(report, key, "no installed copy to patch");
      return std::nullopt;
    }
    DWORD error = ERROR_SUCCESS;
    const auto digest = win32::Sha256OfFile(base->path, &error);
    if (!digest) {
      LogFullFile(report, key, "its installed copy " + base->path + " cannot be read (" +
                                   transfer::ErrorReport::SystemErrorText(error) + ")");
      return std::nullopt;
    }
    bases[key] = *base;
    return *digest;
  };
  // The two lambdas give ChoosePatches each key's installed digest (or nothing) and its full
  // listed size.
  choices_ = catalogue::ChoosePatches(
      selected, *listings, installed,
      [this](const std::string& key) { return catalogue::ListedSize(server_, directory_, key); });
  for (const catalogue::PatchChoice& choice : choices_) {
    auto base = bases.find(choice.key);
    // Keys without a hashed base were already logged inside the lambda, so they are skipped here
    // to avoid a second log line.
    if (base == bases.end()) continue;
    if (choice.patch)
      patched_.push_back({choice.key, catalogue::PatchQueueEntry(*choice.patch), base->second});
    else
      LogFullFile(report, choice.key,
                  "no listed patch applies to its installed copy " + base->second.path +
                      " (changed, or of another version), or none is smaller");
  }
}

uint64_t PatchStep::QueueBytes() const {
  return catalogue::PatchedQueueBytes(
      choices_, [this](const std::string& key) { return catalogue::ListedSize(server_, directory_, key); });
}

std::shared_ptr<const transfer::OwnListings> PatchStep::Listings() const {
  if (patched_.empty()) return nullptr;
  auto listings = std::make_shared<transfer::OwnListings>();
  for (const catalogue::PatchChoice& choice : choices_) {
    if (!choice.patch) continue;
    // Captured by value, so each check holds its own copy of the listed digest.
    const catalogue::Sha256Digest expected = choice.patch->digest;
    (*listings)[catalogue::PatchQueueEntry(*choice.patch)] = transfer::OwnListing{
        choice.patch->size,
        [expected](const std::string& folder, const std::string& relativePath) -> std::string {
          // An empty string means the downloaded patch matches; any other text is the reason it is
          // refused.
          const auto actual = win32::Sha256OfFile(folder + relativePath);
          if (!actual) return "its SHA-256 could not be computed";
          return *actual == expected ? std::string() : std::string("patch digest mismatch");
        }};
  }
  return listings;
}

catalogue::TextList PatchStep::Apply(const catalogue::TextList& leftOut,
                                     const transfer::DownloadCheck& check,
                                     const transfer::ErrorReport& report) {
  catalogue::TextList full;
  // A set, so that each patch file is released and deleted only once, even when several keys name
  // the same entry.
  std::set<std::string> entries;
  for (const Patched& patched : patched_) {
    entries.insert(patched.entry);
    std::string problem;
    // A patch that is in leftOut, or one that MakeOne rejects, puts its key on the full list; a
    // patch that succeeds skips the push below.
    if (std::find(leftOut.begin(), leftOut.end(), patched.entry) != leftOut.end()) {
      LogFullFile(report, patched.key, "the patch " + patched.entry + " was not fetched, or was refused");
    } else if (!MakeOne(patched, check, problem)) {
      LogFullFile(report, patched.key, "the patch " + patched.entry + " was not used, " + problem);
    } else {
      // Not a failure: the line says how the file came, under its own key.
      report.LogText(patched.key, "made from the patch " + patched.entry + " and its installed copy");
      continue;
    }
    full.push_back(patched.key);
  }
  // Done with: let go, and out of the work folder.
  for (const std::string& entry : entries) {
    // This runs only after every key has been tried. Each file is released before it is deleted,
    // because a file held against other programs cannot be deleted while it is held.
    const std::string path = workFolder_ + entry;
    win32::HeldDownloads().Release(path);
    ::DeleteFileA(path.c_str());
  }
  return full;
}

bool PatchStep::MakeOne(const Patched& patched, const transfer::DownloadCheck& check,
                        std::string& problem) const {
  // Whatever one file's patch throws costs that file its patch, not the run.
  try {
    // Only an exception reaches the cleanup below; a plain false from MakeFileFromPatch is
    // returned here as it is.
    return install::MakeFileFromPatch(workFolder_, patched.key, patched.entry, patched.base, server_,
                                      directory_, check, problem);
  } catch (const std::bad_alloc&) {
    problem = "not enough memory";
  } catch (const std::exception& e) {
    problem = e.what();
  }
  // The key's half-made file is released and removed from the work folder, so it is not left
  // there.
  win32::HeldDownloads().Release(workFolder_ + patched.key);
  ::DeleteFileA((workFolder_ + patched.key).c_str());
  return false;
}

uint64_t PatchStep::FullBytes(const catalogue::TextList& keys) const {
  uint64_t bytes = 0;
  for (const std::string& key : keys) bytes += catalogue::ListedSize(server_, directory_, key);
  return bytes;
}

catalogue::TextList PatchStep::Unfetched(const catalogue::TextList& queue) const {
  // For example, the queue {"a.pat", "b.dll"} with a.dll planned from a.pat gives {"b.dll",
  // "a.dll"}: each patch entry is replaced by its key.
  std::set<std::string> entries;
  for (const Patched& patched : patched_) entries.insert(patched.entry);
  catalogue::TextList keys;
  for (const std::string& entry : queue)
    if (!entries.count(entry)) keys.push_back(entry);
  for (const Patched& patched : patched_) keys.push_back(patched.key);
  return keys;
}

}  // namespace client
