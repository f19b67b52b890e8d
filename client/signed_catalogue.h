#pragma once
// The checks of an update run that trusts its maker's keys: the server's
// catalogue must carry a signature by one of them ("/versions.sig", over
// versions.in_ as served), must not have expired, must not be older than
// the installed one, and every file fetched must match its SHA-256 in the
// catalogue as well as its CRC.
//
// The keys are the program's own when it was built with them: then every
// catalogue is checked, whatever lies in any folder. A program built without
// keys checks only when the installation (InstallDir) holds the maker's
// public key ("maker.key"), and runs as it always did without it, until the
// installation has taken a signed catalogue: from then on it wants the key.
//
// Each check that fails writes one line to the event log saying what was
// wrong; the run then treats the catalogue as unusable.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_signing.h"
#include "transfer/error_report.h"
#include "transfer/worker_params.h"

namespace client {

std::string MakerKeyPath(const std::string& installFolder);

// The machine-key value (software\quorvex\drevon, REG_SZ "1") that records
// that the installation took a signed catalogue. Any value counts: from
// then on a client without keys refuses to run without a usable maker.key,
// so that deleting the key file cannot turn the checks off.
inline constexpr const char* kSignedCatalogueSetting = "SignedCatalogueInstalled";

// What a run trusts, and the installed catalogue it measures the server's
// against.
struct CatalogueTrust {
  enum class Source {
    None,     // nothing is checked
    KeyFile,  // the install folder's maker.key
    BuiltIn,  // the program's own keys: expiry required too
  };
  Source source = Source::None;
  std::vector<std::vector<uint8_t>> keys;  // BuiltIn
  std::string keyFile;                     // KeyFile
  // KeyFile: the installation took a signed catalogue, so the key file must
  // be there and usable (KeyFileProblem) before anything is fetched.
  bool keyRequired = false;
  // The installed versions.ini that no signed catalogue may be older than.
  std::string referenceCatalogue;

  bool Checked() const { return source != Source::None; }
};

// Built-in keys win. Without them, the installation's maker.key (env/
// installation.h: InstallDir's folder when set, else beside `installFolder`,
// the program's install folder): one that is there but does not parse stops
// the run at the signature check, never a reason to run unchecked. With
// `signedBefore` (kSignedCatalogueSetting) the key file is required even
// when it is missing. Either way the reference catalogue is that folder's:
// where the run copies into and records in, whichever copy of the program
// runs.
CatalogueTrust ChooseTrust(std::vector<std::vector<uint8_t>> builtInKeys,
                           const std::string& installFolder, const std::string& installDir,
                           bool signedBefore = false);

// Why the key file of a KeyFile trust cannot be used ("is missing", "cannot
// be read, or is larger than any key", what the parse found); empty when it
// can.
std::string KeyFileProblem(const CatalogueTrust& trust);

// The signature file's length and the signature over the work folder's
// versions.in_: true when any one of the trusted keys verifies it.
bool CatalogueSignatureHolds(const CatalogueTrust& trust, const std::string& workFolder,
                             const transfer::ErrorReport& report);

// False (after the log line naming the expiry and `now`) when the catalogue
// has expired, or when it carries no expiry and the keys are built in.
// With a key file an expiry is checked when the catalogue has one.
bool CatalogueIsCurrent(const CatalogueTrust& trust, const catalogue::CatalogueIndex& server,
                        uint64_t nowFileTime, const transfer::ErrorReport& report);

// False (after the log line naming both products and channels) when the
// catalogue was signed for another product or channel than `accepted`, or
// names none: a catalogue signed before products were named could be any
// of the maker's, its beta channel included, and the expiry has every live
// catalogue published again (with the names) within its valid days.
bool CatalogueIsForThisProgram(const catalogue::CatalogueIndex& server,
                               const catalogue::Publication& accepted,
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
// catalogue's digest for its key ("signature digest mismatch" when not). A
// key without a digest fails.
transfer::DownloadCheck DigestCheck(std::shared_ptr<const catalogue::DigestTable> digests);

}  // namespace client
