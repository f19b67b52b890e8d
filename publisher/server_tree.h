#pragma once
// Writes the server tree of a publication: the compressed component files
// under their "_" names, versions.in_ and directories.in_. The tree is
// built beside the output folder and put in its place only when every file
// was written, so a failed publication leaves the earlier tree as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_signing.h"
#include "history.h"
#include "publish_plan.h"

namespace publisher {

struct PublishOptions {
  std::filesystem::path source;
  std::string setsText;
  std::vector<std::string> languages{"ENGLISH"};
  std::filesystem::path output;
  // Version of the catalogue as a whole ("NA" stamps it by time alone).
  std::string catalogueVersion = "NA";
  // Time stamp of the catalogue and the directory map, as a FILETIME;
  // nothing means the time of publication.
  std::optional<uint64_t> catalogueTime;
  // The maker's private key (PEM): the catalogue then carries the SHA-256
  // of every file served, and "versions.sig" the signature of versions.in_.
  std::optional<std::filesystem::path> signingKey;
  // A signed catalogue is valid for this many days from its publication
  // (`publishedAt`, a FILETIME; nothing means now): a client with keys built
  // in refuses it afterwards, so a stale catalogue cannot be served for ever.
  unsigned validDays = 90;
  std::optional<uint64_t> publishedAt;
  // The product and channel a signed catalogue is for ("[Publication]"):
  // a client built for another product or channel refuses it.
  std::string product = catalogue::kDefaultProduct;
  std::string channel = catalogue::kDefaultChannel;
  // Earlier publications kept for patches (history.h): where, nothing
  // meaning "<output>.history", and how many; 0 keeps none and makes no
  // patches. Patches are made only for a signed catalogue.
  std::optional<std::filesystem::path> history;
  unsigned keptVersions = kDefaultKeptVersions;
};

struct PublishResult {
  bool published = false;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  size_t fileCount = 0;
  uint64_t serverBytes = 0;  // the component files as served
  size_t patchCount = 0;     // listed in [Patches]
  uint64_t patchBytes = 0;   // the distinct patch files served
  std::string catalogueText;
};

PublishResult Publish(const PublishOptions& options);

// The catalogue is rejected by the client below this many bytes
// compressed; smaller catalogues get a padding section.
inline constexpr size_t kSmallestCatalogue = 5000;

// A file time as the catalogue writes it: 100-nanosecond intervals since
// 1 January 1601.
uint64_t FileTimeOf(std::filesystem::file_time_type time);
uint64_t FileTimeNow();

// The source folder's listing; errors for what cannot be read.
SourceListing ListSource(const std::filesystem::path& source, std::vector<std::string>& errors);

}  // namespace publisher
