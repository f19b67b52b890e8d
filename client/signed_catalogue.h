#pragma once
// The checks of an update run on an installation that holds its maker's
// public key ("maker.key" in the install folder): the server's catalogue
// must carry the maker's signature ("/versions.sig", over versions.in_ as
// served), every file fetched must match its SHA-256 in the catalogue as
// well as its CRC, and a signed catalogue older than the installed one is
// not taken. Without the key, none of this applies and the run is as it
// always was.
//
// Each check that fails writes one line to the event log saying what was
// wrong; the run then treats the catalogue as unusable.
#include <memory>
#include <string>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_signing.h"
#include "transfer/error_report.h"
#include "transfer/worker_params.h"

namespace client {

std::string MakerKeyPath(const std::string& installFolder);
// The key file is there at all. One that is there but does not parse stops
// the run at the signature check: it is never a reason to run unchecked.
bool HasMakerKey(const std::string& installFolder);

// The key, the signature file's length and the signature over the work
// folder's versions.in_.
bool CatalogueSignatureHolds(const std::string& installFolder, const std::string& workFolder,
                             const transfer::ErrorReport& report);

// The digest section of the server's catalogue (versions.ini as expanded
// into the work folder, read once by the run); nothing when it is missing or
// has a malformed line.
std::shared_ptr<const catalogue::DigestTable> CatalogueDigests(
    const catalogue::CatalogueIndex& server, const transfer::ErrorReport& report);

// True (after the log line) when the server catalogue's [Root]
// versions.ini entry is older than that of the installed catalogue (the
// file `localCatalogue`): someone may be serving an old signed catalogue
// again, to keep known faults installed.
bool RefuseOlderCatalogue(const catalogue::CatalogueIndex& server,
                          const std::string& localCatalogue, const transfer::ErrorReport& report);

// The download workers' further check: the file's SHA-256 equals the
// catalogue's digest for its key. A key without a digest fails.
transfer::DownloadCheck DigestCheck(std::shared_ptr<const catalogue::DigestTable> digests);

}  // namespace client
