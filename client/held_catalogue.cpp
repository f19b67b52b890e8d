/*
 * Holds the downloaded catalogue before its signature check and keeps it held only when the check
 * passes; otherwise it logs the reason and returns false.
 */
#include "client/held_catalogue.h"

#include <windows.h>

#include "win32/held_files.h"

namespace client {

namespace {
constexpr const char* kServerCatalogue = "versions.in_";
}  // namespace

bool HoldCheckedCatalogue(const CatalogueTrust& trust, const std::string& workFolder,
                          const transfer::ErrorReport& report) {
  const std::string catalogue = workFolder + kServerCatalogue;
  if (!win32::HeldDownloads().Hold(catalogue)) {
    // Read at once, before the log text is built, so that later calls cannot replace the error
    // code of the failed hold.
    const DWORD error = ::GetLastError();
    report.LogText(transfer::ErrorCaption(std::string(" ") + kServerCatalogue),
                   "the catalogue could not be held for its check, so it cannot be checked: " +
                       transfer::ErrorReport::SystemErrorText(error) + ": refused");
    return false;
  }
  if (CatalogueSignatureHolds(trust, workFolder, report)) return true;
  win32::HeldDownloads().Release(catalogue);
  return false;
}

}  // namespace client
