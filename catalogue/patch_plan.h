#pragma once
// Which selected component file is fetched as a patch from its installed
// copy, and what the download step then fetches. Pure: the caller hashes the
// installed copies and reads the sizes; nothing here touches a file.
//
// A patch is only ever a cheaper way to the same bytes: the file it gives is
// checked like the full download, and whatever fails takes the full file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_signing.h"
#include "catalogue/patch_list.h"
#include "catalogue/text_list.h"

namespace catalogue {

// One selected file and how it is fetched.
struct PatchChoice {
  std::string key;                     // as the selection queued it
  std::optional<PatchListing> patch;   // none: the full file
};

// The SHA-256 of the installed expanded copy of `key`; none when there is
// no such copy (or it cannot be read). Asked only for keys with listings.
using InstalledDigest = std::function<std::optional<Sha256Digest>(const std::string& key)>;
// The full file's size as the catalogue lists it.
using ListedFileSize = std::function<uint64_t(const std::string& key)>;

// For each selected key, in order: the listed patch whose base is the
// installed copy (keys compared as the catalogue compares them), the
// smallest when several are, and only when it is smaller than the full
// file; otherwise the full file.
std::vector<PatchChoice> ChoosePatches(const TextList& selected,
                                       const std::vector<PatchListing>& listings,
                                       const InstalledDigest& installed,
                                       const ListedFileSize& fullSize);

// The patch's entry in a download queue: PatchServerPath with backslashes,
// so that it is requested below the catalogue's folder and written below the
// work folder.
std::string PatchQueueEntry(const PatchListing& patch);

// The download queue: each key, or its patch's entry in its place; a patch
// that two keys share is fetched once, where the first of them stood.
TextList PatchedQueue(const std::vector<PatchChoice>& choices);

// The bytes the patched queue fetches: the full sizes of the keys without a
// patch and the size of each patch once.
uint64_t PatchedQueueBytes(const std::vector<PatchChoice>& choices, const ListedFileSize& fullSize);

}  // namespace catalogue
