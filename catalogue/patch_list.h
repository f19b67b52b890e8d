#pragma once
// The catalogue's list of binary patches: for a component file, a patch from
// an earlier version's expanded file (its base, named by SHA-256) to this
// version's expanded file. Pure: no <windows.h>; the publisher writes the
// section with the code the client reads it with.
//
// Like the digests, the section is one no directory set can name (the
// publisher refuses a directory of that name), and it is signed with the
// rest of the catalogue: the selection reads only the sections of the
// directory map, so clients that do not know patches never read it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_signing.h"

namespace catalogue {

inline constexpr const char* kPatchSection = "Patches";
// Patches are served in this folder beside versions.in_, named by their own
// SHA-256, so a patch's name says what it holds and never needs replacing.
inline constexpr const char* kPatchFolder = "patches";

struct PatchListing {
  std::string key;        // the component file's catalogue key, as in the digest section
  Sha256Digest base{};    // SHA-256 of the expanded file the patch applies to
  uint64_t size = 0;      // the patch's size in bytes
  Sha256Digest digest{};  // SHA-256 of the patch
};

// The section's lines, without its header:
// "N=<base hex>,<size>,<patch hex>,<key>\r\n", N = 1, 2, ... The key comes
// last because it may hold commas.
std::string PatchLines(const std::vector<PatchListing>& patches);

// All listings in file order. Nothing, with `problem` set, when any line is
// malformed (a number out of sequence, a digest that is not 64 hex digits, a
// size that is not a decimal number above 0, an empty key) or a key and base
// come twice: a signed catalogue with one bad line is not half trusted. An
// empty list when the section is absent.
std::optional<std::vector<PatchListing>> CataloguePatches(const CatalogueIndex& catalogue,
                                                          std::string& problem);

// "patches/<patch hex>.pat": the patch's path below the catalogue's server folder.
std::string PatchServerPath(const PatchListing& patch);

}  // namespace catalogue
