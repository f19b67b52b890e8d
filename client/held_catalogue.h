#pragma once
// The server's catalogue (versions.in_) held against other programs from
// before its signature check reads it until its expansion has read it, as
// every other download is from its check on: a file changed in between would
// be expanded and trusted as the one that was checked.
#include <string>

#include "client/signed_catalogue.h"
#include "transfer/error_report.h"

namespace client {

// Holds the work folder's versions.in_ among the run's downloads
// (win32::HeldDownloads: read access, read sharing only, so no program can
// write, rename or delete it), then checks its signature. True when it is
// held and its signature holds: the expansion then takes the handle. False
// (after the log line) when it cannot be held or the check refuses it; it is
// not held afterwards.
bool HoldCheckedCatalogue(const CatalogueTrust& trust, const std::string& workFolder,
                          const transfer::ErrorReport& report);

}  // namespace client
