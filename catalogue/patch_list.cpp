/*
 * Writes and reads the catalogue's numbered patch section. PatchLines writes each listing as a
 * numbered line; CataloguePatches reads them back through the index, where ParseListing splits a
 * value into three comma-ended fields and takes the rest as the key. A single bad line or a
 * repeated key and base rejects the whole section. PatchServerPath names each patch by its own
 * digest.
 */
#include "catalogue/patch_list.h"

#include <set>
#include <string_view>
#include <utility>

#include "catalogue/catalogue_text.h"

namespace catalogue {
namespace {

// A decimal number without sign, blanks or leading zeros, that fits.
std::optional<uint64_t> ParseDecimal(std::string_view text) {
  // UINT64_MAX has 20 digits, so longer text cannot fit; leading zeros are refused so each number
  // has one spelling, though "0" alone passes.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Refuses when value * 10 + digit would pass UINT64_MAX. Example: "18446744073709551616" at
    // its last digit has 1844674407370955161 > 1844674407370955160.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The next comma-ended field of `rest`, which is left after the comma.
std::optional<std::string_view> TakeField(std::string_view& rest) {
  const size_t comma = rest.find(',');
  // Without a comma `rest` is left as it was.
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return field;
}

std::optional<PatchListing> ParseListing(std::string_view value) {
  std::string_view rest = value;
  auto base = TakeField(rest);
  auto size = TakeField(rest);
  auto digest = TakeField(rest);
  // The key is everything after the third comma, so it may hold commas, but it must not be empty.
  if (!base || !size || !digest || rest.empty()) return std::nullopt;
  PatchListing listing;
  auto baseDigest = ParseDigestText(*base);
  auto patchSize = ParseDecimal(*size);
  auto patchDigest = ParseDigestText(*digest);
  if (!baseDigest || !patchSize || *patchSize == 0 || !patchDigest) return std::nullopt;
  listing.key = std::string(rest);
  listing.base = *baseDigest;
  listing.size = *patchSize;
  listing.digest = *patchDigest;
  return listing;
}

}  // namespace

std::string PatchLines(const std::vector<PatchListing>& patches) {
  std::string text;
  size_t number = 0;
  for (const PatchListing& patch : patches) {
    text += std::to_string(++number) + "=" + DigestText(patch.base) + "," + std::to_string(patch.size) +
            "," + DigestText(patch.digest) + "," + patch.key + "\r\n";
  }
  return text;
}

std::optional<std::vector<PatchListing>> CataloguePatches(const CatalogueIndex& catalogue,
                                                          std::string& problem) {
  std::vector<PatchListing> patches;
  std::vector<std::string_view> lines;
  // An absent section is no problem: the empty list comes back and `problem` stays untouched.
  if (!catalogue.SectionLines(kPatchSection, lines)) return patches;
  std::set<std::pair<std::string, Sha256Digest>> seen;  // folded key and base
  for (std::string_view line : lines) {
    // Empty lines are skipped and take no number.
    if (line.empty()) continue;
    auto number = ParseDecimal(KeyOf(line));
    auto listing = line.find('=') == std::string_view::npos ? std::nullopt : ParseListing(ValueOf(line));
    // Numbers must run 1, 2, 3 … with no gap or repeat, since each must equal the count accepted
    // so far plus one.
    if (!number || *number != patches.size() + 1 || !listing) {
      // Quotes at most the line's first 160 characters.
      problem = "malformed line in [" + std::string(kPatchSection) + "]: " +
                std::string(line.substr(0, 160));
      return std::nullopt;
    }
    // Keys are folded before comparing, so "A\x" and "a\x" with one base clash; one key with
    // different bases is allowed.
    if (!seen.emplace(FoldCase(listing->key), listing->base).second) {
      problem = "patch for one key and base listed twice in [" + std::string(kPatchSection) +
                "]: " + listing->key;
      return std::nullopt;
    }
    patches.push_back(std::move(*listing));
  }
  return patches;
}

std::string PatchServerPath(const PatchListing& patch) {
  return std::string(kPatchFolder) + "/" + DigestText(patch.digest) + ".pat";
}

}  // namespace catalogue
