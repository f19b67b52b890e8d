#pragma once
// The formats of a signed publication, shared by the client and the
// publisher: the catalogue's section of SHA-256 digests, the detached
// signature "versions.sig", and the maker's public key as the client keeps
// it (a CryptoAPI PUBLICKEYBLOB). Pure: no <windows.h>, so the publisher
// builds it natively and tables of cases cover it.
//
// The digest section is named so that no directory set can name it: the
// selection reads only the sections the directory map lists, so clients
// without a key never look at it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_index.h"

namespace catalogue {

inline constexpr const char* kDigestSection = "SHA-256";
inline constexpr const char* kSignatureFile = "versions.sig";
// The maker's public key, in the install folder.
inline constexpr const char* kMakerKeyFile = "maker.key";
// A signed catalogue's last day of use: "[Expiry]" with "Expires=" and a
// FILETIME (UTC) in decimal. Like the digests, a section no set can name.
inline constexpr const char* kExpirySection = "Expiry";
inline constexpr const char* kExpiresKey = "Expires";
inline constexpr uint64_t kFileTimeDay = 864000000000ull;  // 100 ns units

// The product and channel a signed catalogue is for: "[Publication]" with
// "Product=" and "Channel=". Signed with the rest of the catalogue, so that
// one the maker signed for another product, or for its beta channel, cannot
// be served to this product's clients. A section no set can name either.
inline constexpr const char* kPublicationSection = "Publication";
inline constexpr const char* kProductKey = "Product";
inline constexpr const char* kChannelKey = "Channel";

// A product or channel name: 1 to 64 of letters, digits, ".", "-", "_".
// Nothing that a catalogue line, a log line or a command line could read
// two ways.
bool IsPublicationName(std::string_view name);
// What the publisher signs and the client takes when neither is told
// otherwise (the client's CMake options QV_PRODUCT and QV_CHANNEL).
inline constexpr const char* kDefaultProduct = "quorvex.printer";
inline constexpr const char* kDefaultChannel = "release";

struct Publication {
  std::string product;
  std::string channel;
};
// The section as the publisher writes it.
std::string PublicationLines(const Publication& publication);
// The catalogue's product and channel; nothing, with `problem` set, when
// the section, an entry, or a well-formed name is missing.
std::optional<Publication> CataloguePublication(const CatalogueIndex& catalogue,
                                                std::string& problem);

// The section as the publisher writes it.
std::string ExpiryLines(uint64_t expiresFileTime);
// The catalogue's expiry; nothing, with `problem` set, when the section or
// its entry is missing or not a decimal number.
std::optional<uint64_t> CatalogueExpiry(const CatalogueIndex& catalogue, std::string& problem);
// "2027-03-13 08:00 UTC", for the event log.
std::string FileTimeText(uint64_t fileTime);

using Sha256Digest = std::array<uint8_t, 32>;

// 64 lower-case hexadecimal digits.
std::string DigestText(const Sha256Digest& digest);
// Exactly 64 hexadecimal digits (either case); anything else is nothing.
std::optional<Sha256Digest> ParseDigestText(std::string_view text);

// "key=digest\r\n", as the publisher writes the section's lines.
std::string DigestLine(std::string_view key, const Sha256Digest& digest);

// The digests of a catalogue by key (keys compared as the catalogue folds
// them). Empty with `problem` set when the section is missing or any of its
// lines is not "key=64 hex digits", or a key comes twice: a signed
// catalogue with one bad line is not half trusted.
class DigestTable {
 public:
  static DigestTable FromCatalogue(const CatalogueIndex& catalogue, std::string& problem);

  std::optional<Sha256Digest> Find(std::string_view key) const;
  size_t size() const { return digests_.size(); }

 private:
  std::map<std::string, Sha256Digest> digests_;  // by folded key
};

// The public key as the client keeps it: BLOBHEADER (type PUBLICKEYBLOB 6,
// version 2, reserved 0, algorithm CALG_RSA_KEYX or CALG_RSA_SIGN), then
// RSAPUBKEY ("RSA1", bit length, public exponent), then the modulus, all
// little-endian.
struct PublicKeyInfo {
  uint32_t bits = 0;
  uint32_t exponent = 0;
};
inline constexpr uint32_t kSmallestKeyBits = 2048;
inline constexpr uint32_t kLargestKeyBits = 16384;
// Checks the whole layout, the length and a key size within the bounds
// above; `problem` says what is wrong.
std::optional<PublicKeyInfo> ParsePublicKeyBlob(const std::vector<uint8_t>& blob,
                                                std::string& problem);
// The blob of a key given as openssl prints it: the modulus big-endian.
std::vector<uint8_t> MakePublicKeyBlob(const std::vector<uint8_t>& modulusBigEndian,
                                       uint32_t exponent);

// A signature file is exactly as long as the key's modulus; anything else
// is refused before it is read.
inline uint64_t SignatureLength(const PublicKeyInfo& key) { return key.bits / 8; }

}  // namespace catalogue
