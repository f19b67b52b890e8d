#pragma once
// The run's patches: with a signed catalogue, each selected component file
// whose installed expanded copy is the base of a listed patch is fetched as
// that patch and made from it in the work folder. The patch's listing is
// trusted because the catalogue's signature was; the file it gives is
// trusted only once it passes the checks of a full download. Every file a
// patch cannot give (the patch refused or unusable, the base missing or
// changed) is fetched whole, with a line in the event log saying why.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_signing.h"
#include "catalogue/patch_plan.h"
#include "catalogue/text_list.h"
#include "install/patch_apply.h"
#include "transfer/error_report.h"
#include "transfer/worker_params.h"

namespace client {

class PatchStep {
 public:
  // Chooses, for the selected keys (the download queue), from the patch
  // section of the work folder's versions.ini (the server's, signed) and
  // the copies in `installation` (ending in "\"). `digests` are the signed
  // catalogue's: without them nothing is patched. A malformed section is
  // logged and no patch is used. `directory` is the download step's.
  void Plan(const std::string& workFolder, const std::string& installation,
            const std::string& directory, const catalogue::TextList& selected,
            std::shared_ptr<const catalogue::DigestTable> digests,
            const transfer::ErrorReport& report);

  bool Any() const { return !patched_.empty(); }
  // The download step's queue and bytes: the patches in the place of their files.
  catalogue::TextList Queue() const { return catalogue::PatchedQueue(choices_); }
  uint64_t QueueBytes() const;
  // What the download step checks each patch against: its listed size and SHA-256.
  std::shared_ptr<const transfer::OwnListings> Listings() const;

  // After the download step: each patch that arrived (not in `leftOut`)
  // makes its files, checked with `check` besides their CRC-32; the keys that
  // still need their full file are returned, each logged with the reason.
  catalogue::TextList Apply(const catalogue::TextList& leftOut,
                            const transfer::DownloadCheck& check,
                            const transfer::ErrorReport& report);

  // The full files' bytes, as the catalogue lists them.
  uint64_t FullBytes(const catalogue::TextList& keys) const;
  // After a step that stopped with `queue` not fetched: the keys not made,
  // which are those of the queue and every patched one.
  catalogue::TextList Unfetched(const catalogue::TextList& queue) const;

 private:
  struct Patched {
    std::string key;
    std::string entry;  // the patch's queue entry
    install::InstalledBase base;
  };

  // install::MakeFileFromPatch, with anything it throws taken as a failure
  // whose file is fetched whole.
  bool MakeOne(const Patched& patched, const transfer::DownloadCheck& check, std::string& problem) const;

  std::string workFolder_;
  std::string directory_;
  catalogue::CatalogueIndex server_;
  std::vector<catalogue::PatchChoice> choices_;
  std::vector<Patched> patched_;
};

}  // namespace client
