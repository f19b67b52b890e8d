/*
 * Encodes and checks the parts of a signed catalogue: SHA-256 digests as hex text and as the
 * catalogue's digest section, the publication and expiry sections, FILETIME display text, and the
 * RSA public key blob. The sections are written as text by the publisher and read back from a
 * CatalogueIndex. Each reader reports a refusal through a problem string and an empty result,
 * never a partial one.
 */
#include "catalogue/catalogue_signing.h"

#include <cstdio>
#include <utility>

#include "catalogue/catalogue_text.h"

namespace catalogue {
namespace {

constexpr uint8_t kPublicKeyBlob = 6;
constexpr uint8_t kBlobVersion = 2;
constexpr uint32_t kRsaKeyExchange = 0xA400;  // CALG_RSA_KEYX
constexpr uint32_t kRsaSignature = 0x2400;    // CALG_RSA_SIGN
constexpr uint32_t kRsa1 = 0x31415352;        // "RSA1"
constexpr size_t kBlobHeaderBytes = 20;       // BLOBHEADER + RSAPUBKEY

// -1 marks a character that is not a hex digit; ParseDigestText refuses the whole text on it.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Least significant byte first. The caller must ensure four bytes exist at `at`;
// ParsePublicKeyBlob does so by refusing anything under 20 bytes before reading offsets 4 to 16.
uint32_t ReadLittle32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void AppendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  // Low byte first: 0xA400 is appended as 00 A4 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::string DigestText(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::optional<Sha256Digest> ParseDigestText(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  Sha256Digest digest{};
  for (size_t i = 0; i < digest.size(); ++i) {
    // Byte i comes from characters 2i and 2i+1: "Ab" gives 0xAB.
    int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return digest;
}

std::string DigestLine(std::string_view key, const Sha256Digest& digest) {
  return std::string(key) + "=" + DigestText(digest) + "\r\n";
}

DigestTable DigestTable::FromCatalogue(const CatalogueIndex& catalogue, std::string& problem) {
  DigestTable table;
  std::vector<std::string_view> lines;
  if (!catalogue.SectionLines(kDigestSection, lines)) {
    problem = std::string("no [") + kDigestSection + "] section";
    return {};
  }
  for (std::string_view line : lines) {
    // Only an empty first line can reach here, because SectionLines stops at any later empty line;
    // it is passed over.
    if (line.empty()) continue;
    const std::string_view key = KeyOf(line);
    auto digest = ParseDigestText(ValueOf(line));
    // The "=" test is separate from the key and digest tests, so a line without "=" is refused
    // whatever KeyOf and ValueOf make of it. The quoted line is cut to 120 characters.
    if (key.empty() || line.find('=') == std::string_view::npos || !digest) {
      problem = "malformed line in [" + std::string(kDigestSection) + "]: " +
                std::string(line.substr(0, 120));
      return {};
    }
    // Keys are folded before insertion, so two lines that differ only in case are the same key and
    // reject the whole table.
    if (!table.digests_.emplace(FoldCase(key), *digest).second) {
      problem = "key listed twice in [" + std::string(kDigestSection) + "]: " + std::string(key);
      return {};
    }
  }
  return table;
}

bool IsPublicationName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '-' || c == '_'))
      return false;
  return true;
}

std::string PublicationLines(const Publication& publication) {
  return std::string("[") + kPublicationSection + "]\r\n" + kProductKey + "=" + publication.product +
         "\r\n" + kChannelKey + "=" + publication.channel + "\r\n";
}

std::optional<Publication> CataloguePublication(const CatalogueIndex& catalogue,
                                                std::string& problem) {
  Publication publication;
  // Product is checked before channel. The first missing or malformed entry stops the loop with
  // its own problem text, and a value is copied only after it passes.
  for (auto [key, target] : {std::pair{kProductKey, &publication.product},
                             std::pair{kChannelKey, &publication.channel}}) {
    auto value = catalogue.Value(kPublicationSection, key);
    if (!value) {
      problem = std::string("no [") + kPublicationSection + "] " + key + " entry";
      return std::nullopt;
    }
    if (!IsPublicationName(*value)) {
      problem = std::string("malformed ") + key + " entry: " + std::string(value->substr(0, 70));
      return std::nullopt;
    }
    *target = std::string(*value);
  }
  return publication;
}

std::string ExpiryLines(uint64_t expiresFileTime) {
  return std::string("[") + kExpirySection + "]\r\n" + kExpiresKey + "=" +
         std::to_string(expiresFileTime) + "\r\n";
}

std::optional<uint64_t> CatalogueExpiry(const CatalogueIndex& catalogue, std::string& problem) {
  auto value = catalogue.Value(kExpirySection, kExpiresKey);
  if (!value) {
    problem = std::string("no [") + kExpirySection + "] " + kExpiresKey + " entry";
    return std::nullopt;
  }
  uint64_t time = 0;
  // At most 19 digits keeps the sum below 2^64, since 9999999999999999999 is under
  // 18446744073709551616. After the first non-digit the flag stays false and accumulation stops.
  bool digits = !value->empty() && value->size() <= 19;
  for (char c : *value) {
    if (c < '0' || c > '9') digits = false;
    if (digits) time = time * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!digits) {
    problem = std::string("malformed ") + kExpiresKey + " entry: " + std::string(value->substr(0, 40));
    return std::nullopt;
  }
  return time;
}

std::string FileTimeText(uint64_t fileTime) {
  // Days since 1601-01-01 to a civil date (the proleptic Gregorian calendar).
  const uint64_t minutes = fileTime / 600000000ull;
  int64_t days = static_cast<int64_t>(minutes / 1440);
  const unsigned minuteOfDay = static_cast<unsigned>(minutes % 1440);
  // Shift to days since 0000-03-01, then the usual era arithmetic.
  days += 584694;  // 1601-01-01 is day 584694 after 0000-03-01
  // Eras are 400 years of 146097 days, with months counted from March (mp 10 and 11 are January
  // and February of the next year). For fileTime 0: days 584694, era 4, dayOfEra 306, yearOfEra 0,
  // dayOfYear 306, mp 10, day 1, month 1, year 1601, giving "1601-01-01 00:00 UTC".
  const int64_t era = days / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u UTC", static_cast<long long>(year),
                month, day, minuteOfDay / 60, minuteOfDay % 60);
  return text;
}

std::optional<Sha256Digest> DigestTable::Find(std::string_view key) const {
  // The key is folded the same way as at insertion; a digest that is found is returned by value.
  auto it = digests_.find(FoldCase(key));
  if (it == digests_.end()) return std::nullopt;
  return it->second;
}

std::optional<PublicKeyInfo> ParsePublicKeyBlob(const std::vector<uint8_t>& blob,
                                                std::string& problem) {
  if (blob.size() < kBlobHeaderBytes) {
    problem = "shorter than a key header (" + std::to_string(blob.size()) + " bytes)";
    return std::nullopt;
  }
  const uint32_t algorithm = ReadLittle32(blob, 4);
  // Bytes 0 to 3 hold type, version and two reserved zeros, and bytes 4 to 7 the algorithm; either
  // RSA algorithm is accepted.
  if (blob[0] != kPublicKeyBlob || blob[1] != kBlobVersion || blob[2] != 0 || blob[3] != 0 ||
      (algorithm != kRsaKeyExchange && algorithm != kRsaSignature)) {
    problem = "not an RSA public key blob";
    return std::nullopt;
  }
  if (ReadLittle32(blob, 8) != kRsa1) {
    problem = "no RSA1 public key";
    return std::nullopt;
  }
  PublicKeyInfo info;
  info.bits = ReadLittle32(blob, 12);
  info.exponent = ReadLittle32(blob, 16);
  // The size must be a whole number of bytes within the bounds: 2048 bits passes, while 2047 or
  // 16392 fails.
  if (info.bits % 8 != 0 || info.bits < kSmallestKeyBits || info.bits > kLargestKeyBits) {
    problem = "key size " + std::to_string(info.bits) + " bits is outside " +
              std::to_string(kSmallestKeyBits) + " to " + std::to_string(kLargestKeyBits);
    return std::nullopt;
  }
  // The modulus must fill the rest exactly: a 2048-bit key takes 20 + 256 = 276 bytes.
  if (blob.size() != kBlobHeaderBytes + info.bits / 8) {
    problem = std::to_string(blob.size()) + " bytes where a " + std::to_string(info.bits) +
              "-bit key takes " + std::to_string(kBlobHeaderBytes + info.bits / 8);
    return std::nullopt;
  }
  // The exponent must be odd and at least 3: 65537 passes, while 1 and 2 are refused.
  if (info.exponent < 3 || info.exponent % 2 == 0) {
    problem = "public exponent " + std::to_string(info.exponent) + " is not usable";
    return std::nullopt;
  }
  // The modulus is little-endian, so its last byte is the most significant. A clear top bit means
  // the number is shorter than the stated bit size.
  if ((blob.back() & 0x80) == 0) {
    problem = "the modulus is shorter than the stated size";
    return std::nullopt;
  }
  return info;
}

std::vector<uint8_t> MakePublicKeyBlob(const std::vector<uint8_t>& modulusBigEndian,
                                       uint32_t exponent) {
  size_t start = 0;
  while (start < modulusBigEndian.size() && modulusBigEndian[start] == 0) ++start;
  const size_t length = modulusBigEndian.size() - start;
  std::vector<uint8_t> blob{kPublicKeyBlob, kBlobVersion, 0, 0};
  // The key-exchange algorithm is written in every case. Nothing is validated here;
  // ParsePublicKeyBlob performs the checks.
  AppendLittle32(blob, kRsaKeyExchange);
  AppendLittle32(blob, kRsa1);
  AppendLittle32(blob, static_cast<uint32_t>(length * 8));
  AppendLittle32(blob, exponent);
  // Copied from the last byte down to `start`, which turns big-endian into the blob's
  // little-endian order.
  for (size_t i = modulusBigEndian.size(); i > start; --i) blob.push_back(modulusBigEndian[i - 1]);
  return blob;
}

}  // namespace catalogue
