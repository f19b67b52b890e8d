/*
 * Carries out the catalogue checks of an update run. ChooseTrust settles once which keys the run
 * trusts and which installed catalogue it measures against. CatalogueSignatureHolds verifies
 * versions.sig over the work folder's versions.in_ with those keys. CatalogueIsCurrent,
 * CatalogueIsForThisProgram and RefuseOlderCatalogue judge the parsed catalogue, and
 * CatalogueDigests extracts the digest table that DigestCheck turns into a check on each fetched
 * file. Each check that fails writes one line to the report and returns its refusal. LoadKeyFile
 * serves both KeyFileProblem and the signature check, so both give the same reason for an unusable
 * key file.
 */
#include "client/signed_catalogue.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/version_rule.h"
#include "client/installed_catalogue.h"
#include "env/installation.h"
#include "resources/ids.h"
#include "win32/crypto.h"
#include "win32/files.h"
#include "win32/resources.h"

namespace client {

using transfer::ErrorCaption;

namespace {

constexpr const char* kServerCatalogue = "versions.in_";
// Larger than any key blob (16384 bits take 2068 bytes): not read further.
constexpr uint64_t kLargestKeyFile = 64 * 1024;

// The size is measured before opening, so a file above `limit` is never read. A file whose length
// changes between measuring and reading is refused by the final comparison: for example, 2068
// bytes measured but 2000 read.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, uint64_t limit) {
  auto size = win32::EntrySize(path);
  if (!size || *size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() != *size) return std::nullopt;
  return bytes;
}

std::string VerdictText(const win32::SignatureCheck& check) {
  // Only the verdicts that come from the system carry its code, as " (#N)"; a signature that
  // simply does not match carries none.
  const std::string code = " (#" + std::to_string(check.error) + ")";
  switch (check.verdict) {
    case win32::SignatureVerdict::Valid:
      return "valid";
    case win32::SignatureVerdict::Invalid:
      return "the signature does not match the catalogue: refused";
    case win32::SignatureVerdict::KeyRefused:
      return "the system's cryptography refused the maker's key" + code;
    case win32::SignatureVerdict::Unreadable:
      return "the catalogue could not be read for its check" + code;
    case win32::SignatureVerdict::NoProvider:
      return "this system has no SHA-256 provider (Windows XP SP3 or later needed)" + code;
  }
  // Reached only when the verdict holds a value outside its enumerators.
  return "unknown result";
}

}  // namespace

std::string MakerKeyPath(const std::string& installFolder) {
  return installFolder + catalogue::kMakerKeyFile;
}

CatalogueTrust ChooseTrust(std::vector<std::vector<uint8_t>> builtInKeys,
                           const std::string& installFolder, const std::string& installDir,
                           bool signedBefore) {
  CatalogueTrust trust;
  // Both the key path and the reference catalogue come from this folder, not from `installFolder`
  // directly. A copy of the program started elsewhere therefore still measures against the
  // installation it updates.
  const std::string installation = env::InstallationFolderOf(installDir, installFolder);
  trust.referenceCatalogue = env::InstalledCatalogueIn(installation);
  // Built-in keys take precedence, so no file in any folder can change what a program with its own
  // keys trusts.
  if (!builtInKeys.empty()) {
    trust.source = CatalogueTrust::Source::BuiltIn;
    trust.keys = std::move(builtInKeys);
  } else if (signedBefore || win32::PathExists(MakerKeyPath(installation))) {
    trust.source = CatalogueTrust::Source::KeyFile;
    trust.keyFile = MakerKeyPath(installation);
    trust.keyRequired = signedBefore;
  }
  return trust;
}

namespace {

// The key file's blob and its parsed size; nothing, with `problem` set,
// when it is missing, unreadable or no key.
std::optional<std::pair<std::vector<uint8_t>, catalogue::PublicKeyInfo>> LoadKeyFile(
    const std::string& path, std::string& problem) {
  if (!win32::PathExists(path)) {
    problem = "is missing";
    return std::nullopt;
  }
  auto blob = ReadBytes(path, kLargestKeyFile);
  if (!blob) {
    problem = "cannot be read, or is larger than any key";
    return std::nullopt;
  }
  // ParsePublicKeyBlob fills `problem` itself when the bytes are no key.
  auto key = catalogue::ParsePublicKeyBlob(*blob, problem);
  if (!key) return std::nullopt;
  return std::make_pair(std::move(*blob), *key);
}

}  // namespace

std::string KeyFileProblem(const CatalogueTrust& trust) {
  std::string problem;
  // A trust that does not use a key file has no key-file problem, so the answer is empty.
  if (trust.source != CatalogueTrust::Source::KeyFile || LoadKeyFile(trust.keyFile, problem))
    return {};
  return problem;
}

bool CatalogueSignatureHolds(const CatalogueTrust& trust, const std::string& workFolder,
                             const transfer::ErrorReport& report) {
  // Every usable key with its parsed size.
  std::vector<std::pair<const std::vector<uint8_t>*, catalogue::PublicKeyInfo>> keys;
  std::vector<uint8_t> fileBlob;
  if (trust.source == CatalogueTrust::Source::KeyFile) {
    std::string problem;
    auto key = LoadKeyFile(trust.keyFile, problem);
    if (!key) {
      report.LogText(ErrorCaption(std::string(" ") + catalogue::kMakerKeyFile),
                     "the maker's key " + trust.keyFile + " is unusable: " + problem +
                         "; no catalogue can be checked, so none is taken");
      return false;
    }
    fileBlob = std::move(key->first);
    keys.emplace_back(&fileBlob, key->second);
  } else {
    // A built-in blob that does not parse is skipped without a log line. The catalogue is refused
    // only when no key at all parses.
    for (const auto& blob : trust.keys) {
      std::string problem;
      if (auto key = catalogue::ParsePublicKeyBlob(blob, problem)) keys.emplace_back(&blob, *key);
    }
    if (keys.empty()) {
      report.LogText(ErrorCaption(std::string(" ") + catalogue::kMakerKeyFile),
                     "none of the program's own keys is usable; no catalogue can be checked, "
                     "so none is taken");
      return false;
    }
  }
  const std::string signaturePath = workFolder + catalogue::kSignatureFile;
  // The signature file's size is measured once. It selects which keys are tried and is the exact
  // limit when the signature is read.
  auto size = win32::EntrySize(signaturePath);
  if (!size) {
    report.LogText(ErrorCaption(std::string(" ") + catalogue::kSignatureFile),
                   "the server sent no signature for its catalogue: refused");
    return false;
  }
  std::string lengths;
  std::optional<std::vector<uint8_t>> signature;
  win32::SignatureCheck check;
  bool anyOfThisLength = false;
  // Keys whose signature length differs from the file's size are skipped, and their lengths are
  // gathered for the message. For example, with key lengths 256 and 384 and a 300-byte file,
  // `lengths` reads "256 or 384".
  for (const auto& [blob, info] : keys) {
    const uint64_t length = catalogue::SignatureLength(info);
    if (*size != length) {
      if (!lengths.empty()) lengths += " or ";
      lengths += std::to_string(length);
      continue;
    }
    anyOfThisLength = true;
    // The signature is read at most once and shared by every key of matching length.
    if (!signature) signature = ReadBytes(signaturePath, *size);
    if (!signature) {
      report.LogText(ErrorCaption(std::string(" ") + catalogue::kSignatureFile),
                     "the signature could not be read: refused");
      return false;
    }
    check = win32::VerifyRsaSha256File(*blob, workFolder + kServerCatalogue, *signature);
    // The first key that verifies ends the check. Otherwise `check` keeps the verdict of the last
    // key tried.
    if (check.verdict == win32::SignatureVerdict::Valid) return true;
  }
  // No key's length matched the file. The message names the key's bit size when there is a single
  // key, and the collected lengths in either case.
  if (!anyOfThisLength) {
    report.LogText(ErrorCaption(std::string(" ") + catalogue::kSignatureFile),
                   "the signature is " + std::to_string(*size) + " bytes long where the " +
                       (keys.size() == 1 ? std::to_string(keys.front().second.bits) + "-bit key signs with "
                                         : std::string("maker's keys sign with ")) +
                       lengths + ": refused");
    return false;
  }
  // At least one key had the matching length but none verified, so the last verdict is logged.
  report.LogText(ErrorCaption(std::string(" ") + kServerCatalogue), VerdictText(check));
  return false;
}

bool CatalogueIsCurrent(const CatalogueTrust& trust, const catalogue::CatalogueIndex& server,
                        uint64_t nowFileTime, const transfer::ErrorReport& report) {
  std::string problem;
  auto expiry = catalogue::CatalogueExpiry(server, problem);
  if (!expiry) {
    // Catalogues signed before expiry existed still serve installations
    // that trust a key file; a program with its own keys wants proof of age.
    if (trust.source != CatalogueTrust::Source::BuiltIn &&
        !server.Value(catalogue::kExpirySection, catalogue::kExpiresKey))
      return true;
    report.LogText(ErrorCaption(std::string(" ") + kCatalogueKey),
                   "signed catalogue unusable: " + problem + " (it could be served for ever)");
    return false;
  }
  // The expiry is inclusive: a run at exactly the expiry time still passes.
  if (nowFileTime <= *expiry) return true;
  report.LogText(ErrorCaption(std::string(" ") + kCatalogueKey),
                 "the server's signed catalogue expired on " + catalogue::FileTimeText(*expiry) +
                     "; today is " + catalogue::FileTimeText(nowFileTime) +
                     ": an old catalogue served again is refused");
  return false;
}

bool CatalogueIsForThisProgram(const catalogue::CatalogueIndex& server,
                               const catalogue::Publication& accepted,
                               const transfer::ErrorReport& report) {
  const std::string wanted =
      "this client takes product " + accepted.product + ", channel " + accepted.channel;
  std::string problem;
  auto publication = catalogue::CataloguePublication(server, problem);
  if (!publication) {
    report.LogText(ErrorCaption(std::string(" ") + kCatalogueKey),
                   "the server's signed catalogue names no product and channel (" + problem +
                       "); " + wanted + ": refused");
    return false;
  }
  // Both names must match exactly as strings; the product alone is not enough.
  if (publication->product == accepted.product && publication->channel == accepted.channel)
    return true;
  report.LogText(ErrorCaption(std::string(" ") + kCatalogueKey),
                 "the server's signed catalogue is for product " + publication->product +
                     ", channel " + publication->channel + "; " + wanted + ": refused");
  return false;
}

std::shared_ptr<const catalogue::DigestTable> CatalogueDigests(
    const catalogue::CatalogueIndex& server, const transfer::ErrorReport& report) {
  std::string problem;
  // FromCatalogue reports through `problem`. Any reported problem discards the whole table rather
  // than keeping the lines that did parse.
  auto table = std::make_shared<catalogue::DigestTable>(
      catalogue::DigestTable::FromCatalogue(server, problem));
  if (!problem.empty()) {
    report.LogText(ErrorCaption(std::string(" ") + kCatalogueKey),
                   "signed catalogue unusable: " + problem);
    return nullptr;
  }
  return table;
}

bool RefuseOlderCatalogue(const catalogue::CatalogueIndex& server,
                          const std::string& localCatalogue, const transfer::ErrorReport& report) {
  auto local = catalogue::CatalogueIndex::FromFile(localCatalogue);
  auto serverValue = server.Value(kRootSection, kCatalogueKey);
  auto localValue = local.Value(kRootSection, kCatalogueKey);
  // When either catalogue lacks a [Root] versions.ini entry, nothing is compared and the server's
  // catalogue is not refused.
  if (!serverValue || !localValue) return false;
  const catalogue::CatalogueEntry serverEntry(*serverValue), localEntry(*localValue);
  // The selection's own rule with the two sides exchanged: the installed
  // entry would replace the server's.
  if (!catalogue::ServerEntryIsNewer(localEntry, serverEntry)) return false;
  report.LogText(ErrorCaption(std::string(" ") + kCatalogueKey),
                 "the server's signed catalogue (" + std::string(*serverValue) +
                     ") is older than the installed one (" + std::string(*localValue) +
                     "): an old catalogue served again is refused");
  return true;
}

transfer::DownloadCheck DigestCheck(std::shared_ptr<const catalogue::DigestTable> digests) {
  // The lambda holds its own shared_ptr, so the table lives as long as the check does. An empty
  // string means the file passed, and any other text is the reason it was refused.
  return [digests](const std::string& folder, const std::string& relativePath) -> std::string {
    // A null table, as CatalogueDigests returns after a problem, fails every file.
    if (!digests) return "no signed catalogue to check it against";
    auto expected = digests->Find(relativePath);
    if (!expected) return "no signature digest listed for it";
    // The file is hashed at `folder` + `relativePath`, the catalogue key exactly as listed.
    auto actual = win32::Sha256OfFile(folder + relativePath);
    if (!actual) return "its SHA-256 could not be computed";
    return *actual == *expected ? std::string() : std::string("signature digest mismatch");
  };
}

}  // namespace client
