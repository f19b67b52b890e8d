#pragma once
// A component file made from a patch instead of fetched whole: the installed
// expanded copy patched in the work folder, then compressed as the publisher
// compresses, into exactly the file the full download would have given, at
// the same place, and checked as that download would have been. Whatever
// fails leaves the caller to fetch the full file.
#include <optional>
#include <string>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_signing.h"
#include "transfer/worker_params.h"

namespace install {

// The expanded copy of a component file that the installation holds: where
// the placement put it (the installation's folder + the key's expansion
// target), named with the character the installed compressed copy's header
// says its name lost; the same character names the new file's compressed
// form.
struct InstalledBase {
  std::string path;
  char missing = 0;
};

// Nothing when the installation has no compressed copy of `key` to read the
// header of, or the key's target is not a safe path. `installation` ends
// with "\". Whether the expanded copy is there is the caller's to find.
std::optional<InstalledBase> FindInstalledBase(const std::string& installation,
                                               const std::string& key);

// Applies the patch at workFolder + `patchEntry` to `base` (delta::
// ApplyPatchFile, in the work folder), compresses the result into
// workFolder + `key` (replacing what lies there) and holds it for the
// expansion (win32::HeldDownloads) once it has passed the checks of a
// download of `key`: its CRC-32 against `catalogue` (the work folder's
// versions.ini, section `directory` as the download step passes it) and
// `check` (the signed catalogue's SHA-256). False with `problem` when a
// step fails (lack of memory included): the key's file in the work folder
// is then gone, for the full download to take its place. A key or patch
// entry that is not a safe relative path is refused before anything is
// touched.
bool MakeFileFromPatch(const std::string& workFolder, const std::string& key,
                       const std::string& patchEntry, const InstalledBase& base,
                       const catalogue::CatalogueIndex& catalogue, const std::string& directory,
                       const transfer::DownloadCheck& check, std::string& problem);

}  // namespace install
