/*
 * Decides how each selected component file is fetched and what the download step queues.
 * ChoosePatches pairs each selected key with its cheapest usable patch, asking the caller's
 * callbacks for the installed digest and the listed size. PatchedQueue and PatchedQueueBytes then
 * turn those choices into queue entries and a byte count, and both drop repeated patches by the
 * same queue entry, so the count matches the queue.
 */
#include "catalogue/patch_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "catalogue/catalogue_text.h"

namespace catalogue {

std::vector<PatchChoice> ChoosePatches(const TextList& selected,
                                       const std::vector<PatchListing>& listings,
                                       const InstalledDigest& installed,
                                       const ListedFileSize& fullSize) {
  // Listings by folded key, in file order.
  std::multimap<std::string, const PatchListing*> byKey;
  // A multimap keeps equal keys in insertion order, so equal_range yields a key's listings in file
  // order.
  for (const PatchListing& listing : listings) byKey.emplace(FoldCase(listing.key), &listing);
  std::vector<PatchChoice> choices;
  for (const std::string& key : selected) {
    PatchChoice choice{key, std::nullopt};
    const auto [first, last] = byKey.equal_range(FoldCase(key));
    // Only a file with listings has its installed copy hashed.
    const std::optional<Sha256Digest> base =
        first != last ? installed(key) : std::optional<Sha256Digest>();
    // The full size is read only once an installed base is known; with a full size of 0 every
    // patch is skipped.
    const uint64_t full = base ? fullSize(key) : 0;
    for (auto it = first; base && it != last; ++it) {
      const PatchListing& listing = *it->second;
      // A patch as large as the file saves nothing and adds a step that
      // can fail.
      if (listing.base != *base || listing.size >= full) continue;
      // The strict "<" keeps the first listed of equally small patches.
      if (!choice.patch || listing.size < choice.patch->size) choice.patch = listing;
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
      // A patch shared by several keys is queued where its first key stood; later keys add
      // nothing.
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
