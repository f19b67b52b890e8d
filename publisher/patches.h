#pragma once
// The patches of a publication: for each component file that changed, one
// from each kept earlier version's expanded file to the new expanded file,
// written to the server tree as "patches/<sha>.pat" and listed for the
// catalogue's [Patches] section.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/patch_list.h"
#include "history.h"

namespace publisher {

// A patch is served only when it is smaller than this share of the file
// served whole. Above it the patch saves less than half the bytes, and the
// client still pays a fetch of its own, the apply and the compression; the
// full file then is the simpler and surer way.
inline constexpr double kPatchShare = 0.5;

struct PatchedFile {
  std::string key;                 // catalogue key
  std::filesystem::path expanded;  // the new expanded file
  uint64_t servedBytes = 0;        // the full file as served
};

struct PatchSet {
  std::vector<catalogue::PatchListing> listings;
  uint64_t bytes = 0;  // of the distinct patch files written
};

// Writes the patches below `tree` (the server tree being made). What cannot
// be made (bsdiff missing or failing) is a warning: the file is then served
// whole only. False with `error` when a patch cannot be written.
bool MakePatches(const std::vector<PatchedFile>& files, const std::vector<KeptVersion>& versions,
                 const std::filesystem::path& tree, PatchSet& patches, std::vector<std::string>& warnings,
                 std::string& error);

}  // namespace publisher
