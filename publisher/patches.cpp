/*
 * Builds the patch files of a publication. For each new file, every kept version holding its key
 * supplies a base. Bases equal to the target, or already used for this file, are skipped.
 * delta::MakePatch builds each remaining patch. A patch that saves too little is dropped; the
 * others are written once per distinct digest below the tree and listed for each file and base.
 * Unreadable bases and failed patches only warn; an unreadable target or a failed write returns
 * false.
 */
#include "patches.h"

#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "catalogue/catalogue_text.h"
#include "delta/delta.h"
#include "file_bytes.h"
#include "signing.h"

namespace fs = std::filesystem;

namespace publisher {

bool MakePatches(const std::vector<PatchedFile>& files, const std::vector<KeptVersion>& versions,
                 const fs::path& tree, PatchSet& patches, std::vector<std::string>& warnings, std::string& error) {
  // Shared across all files, so two files yielding identical patch bytes share one file, counted
  // once in `patches.bytes`.
  std::set<catalogue::Sha256Digest> written;
  for (const PatchedFile& file : files) {
    std::optional<std::vector<uint8_t>> target;
    catalogue::Sha256Digest targetDigest{};
    std::set<catalogue::Sha256Digest> bases;  // one patch per base, however many versions hold it
    for (const KeptVersion& version : versions) {
      auto kept = version.find(catalogue::FoldCase(file.key));
      if (kept == version.end()) continue;
      auto base = ReadAll(kept->second);
      if (!base) {
        warnings.push_back("cannot read " + kept->second.string() + ": no patch from it");
        continue;
      }
      // The target is read and hashed lazily: a file that no kept version holds is never read.
      if (!target) {
        target = ReadAll(file.expanded);
        if (!target) {
          error = "cannot read " + file.expanded.string();
          return false;
        }
        targetDigest = Sha256(*target);
      }
      const catalogue::Sha256Digest baseDigest = Sha256(*base);
      // An unchanged file, whose base digest equals the target's, needs no patch.
      if (baseDigest == targetDigest || !bases.insert(baseDigest).second) continue;
      std::vector<uint8_t> patch;
      std::string problem;
      if (!delta::MakePatch(*base, *target, patch, problem)) {
        warnings.push_back("no patch for " + file.key + ": " + problem);
        continue;
      }
      // With 1000 bytes served, a 500-byte patch is dropped and a 499-byte one kept.
      if (static_cast<double>(patch.size()) >= kPatchShare * static_cast<double>(file.servedBytes)) continue;
      catalogue::PatchListing listing{file.key, baseDigest, patch.size(), Sha256(patch)};
      if (written.insert(listing.digest).second) {
        const fs::path path = tree / catalogue::PatchServerPath(listing);
        std::error_code ignored;
        // A folder that cannot be made shows up as the failed write below.
        fs::create_directories(path.parent_path(), ignored);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(patch.data()), static_cast<std::streamsize>(patch.size()));
        if (!out.flush()) {
          error = "cannot write " + path.string();
          return false;
        }
        patches.bytes += patch.size();
      }
      // Listed even when its file was written earlier, since each listing names its own key and
      // base.
      patches.listings.push_back(std::move(listing));
    }
  }
  return true;
}

}  // namespace publisher
