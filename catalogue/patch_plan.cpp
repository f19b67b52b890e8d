#include "catalogue/patch_plan.h"

#include <algorithm>
#include <set>

#include "catalogue/catalogue_text.h"

namespace catalogue {

bool HasPatchListing(const std::vector<PatchListing>& listings, std::string_view key) {
  const std::string folded = FoldCase(key);
  return std::any_of(listings.begin(), listings.end(),
                     [&](const PatchListing& listing) { return FoldCase(listing.key) == folded; });
}

std::vector<PatchChoice> ChoosePatches(const TextList& selected,
                                       const std::vector<PatchListing>& listings,
                                       const InstalledDigest& installed,
                                       const ListedFileSize& fullSize) {
  std::vector<PatchChoice> choices;
  for (const std::string& key : selected) {
    PatchChoice choice{key, std::nullopt};
    if (HasPatchListing(listings, key)) {
      const std::optional<Sha256Digest> base = installed(key);
      const uint64_t full = fullSize(key);
      const std::string folded = FoldCase(key);
      for (const PatchListing& listing : listings) {
        if (!base || listing.base != *base || FoldCase(listing.key) != folded) continue;
        // A patch as large as the file saves nothing and adds a step that
        // can fail.
        if (listing.size >= full) continue;
        if (!choice.patch || listing.size < choice.patch->size) choice.patch = listing;
      }
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::string PatchQueueEntry(const PatchListing& patch) {
  std::string entry = PatchServerPath(patch);
  std::replace(entry.begin(), entry.end(), '/', '\\');
  return entry;
}

TextList PatchedQueue(const std::vector<PatchChoice>& choices) {
  TextList queue;
  std::set<std::string> patches;
  for (const PatchChoice& choice : choices) {
    if (!choice.patch) {
      queue.push_back(choice.key);
    } else {
      std::string entry = PatchQueueEntry(*choice.patch);
      if (patches.insert(entry).second) queue.push_back(std::move(entry));
    }
  }
  return queue;
}

uint64_t PatchedQueueBytes(const std::vector<PatchChoice>& choices, const ListedFileSize& fullSize) {
  uint64_t bytes = 0;
  std::set<std::string> patches;
  for (const PatchChoice& choice : choices) {
    if (!choice.patch)
      bytes += fullSize(choice.key);
    else if (patches.insert(PatchQueueEntry(*choice.patch)).second)
      bytes += choice.patch->size;
  }
  return bytes;
}

}  // namespace catalogue
