// The formats of a signed publication: digest texts, the digest section
// with every kind of malformed line, and the public key blob.
#include <gtest/gtest.h>

#include "catalogue/catalogue_signing.h"

namespace catalogue {
namespace {

// A fixed 64-digit hexadecimal digest, used as known-good input throughout.
const char* const kDigestA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(DigestText, RoundTripAndRefusals) {
  // Parsing and printing round-trip. Upper-case input parses to the same digest, while printing
  // gives the lower-case kDigestA.
  auto digest = ParseDigestText(kDigestA);
  ASSERT_TRUE(digest);
  EXPECT_EQ(DigestText(*digest), kDigestA);
  std::string upper = kDigestA;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ParseDigestText(upper), digest);
  // Refused inputs: empty, 63 digits, 65 digits, a leading blank, a non-hex digit, and a CR in the
  // last place. Only exactly 64 hex digits parse.
  for (std::string bad : {std::string(), std::string(kDigestA).substr(1), std::string(kDigestA) + "0",
                          " " + std::string(kDigestA).substr(1), std::string(kDigestA).replace(10, 1, "g"),
                          std::string(kDigestA).replace(63, 1, "\r")})
    EXPECT_FALSE(ParseDigestText(bad)) << bad;
}

TEST(DigestTable, ReadsTheSectionByFoldedKey) {
  std::string text = "[Root]\r\nversions.ini=NA;1;0;       0\r\n[SHA-256]\r\n";
  text += DigestLine("directories.in_", *ParseDigestText(kDigestA));
  text += "Install_\\a.dl_=" + std::string(64, '0') + "\r\n[Install_]\r\nInstall_\\a.dl_=1;2;3;4\r\n";
  std::string problem;
  // The table takes only the [SHA-256] section. The [Root] and [Install_] lines around it add no
  // entries, hence size 2.
  DigestTable table = DigestTable::FromCatalogue(CatalogueIndex::FromText(text), problem);
  EXPECT_TRUE(problem.empty()) << problem;
  EXPECT_EQ(table.size(), 2u);
  // Lookups fold case, so "DIRECTORIES.IN_" finds the entry written as "directories.in_".
  ASSERT_TRUE(table.Find("DIRECTORIES.IN_"));
  EXPECT_EQ(DigestText(*table.Find("directories.in_")), kDigestA);
  EXPECT_EQ(DigestText(*table.Find("install_\\A.DL_")), std::string(64, '0'));
  EXPECT_FALSE(table.Find("Install_\\b.dl_"));
}

TEST(DigestTable, AnyMalformedLineOrAMissingSectionEmptiesIt) {
  const std::string good = "a=" + std::string(kDigestA) + "\r\n";
  // Each case puts one bad line after a good one, and the whole table must come out empty with a
  // problem text. A single bad line voids even the good entries, and so does a key that repeats
  // after case folding.
  const struct {
    const char* name;
    std::string section;
  } cases[] = {
      {"no section", ""},
      {"short digest", "[SHA-256]\r\n" + good + "b=" + std::string(63, 'a') + "\r\n"},
      {"no equals sign", "[SHA-256]\r\n" + good + "b\r\n"},
      {"empty key", "[SHA-256]\r\n" + good + "=" + kDigestA + "\r\n"},
      {"blank before the digest", "[SHA-256]\r\n" + good + "b= " + std::string(kDigestA).substr(1) + "\r\n"},
      {"not hexadecimal", "[SHA-256]\r\n" + good + "b=" + std::string(64, 'z') + "\r\n"},
      {"a key twice, in another case", "[SHA-256]\r\n" + good + "A=" + std::string(64, '1') + "\r\n"},
  };
  for (const auto& c : cases) {
    std::string problem;
    DigestTable table =
        DigestTable::FromCatalogue(CatalogueIndex::FromText("[Root]\r\nx=1\r\n" + c.section), problem);
    EXPECT_EQ(table.size(), 0u) << c.name;
    EXPECT_FALSE(table.Find("a")) << c.name;
    EXPECT_FALSE(problem.empty()) << c.name;
  }
}

// Deterministic big-endian modulus bytes. The first byte gets its top bit set and the last its low
// bit, so the number is odd and fills every byte.
std::vector<uint8_t> Modulus(size_t bytes) {
  std::vector<uint8_t> modulus(bytes);
  for (size_t i = 0; i < bytes; ++i) modulus[i] = static_cast<uint8_t>(i * 31 + 7);
  modulus[0] |= 0x80;
  modulus.back() |= 1;
  return modulus;
}

TEST(PublicKeyBlob, MadeAndParsed) {
  std::vector<uint8_t> modulus = Modulus(384);
  std::vector<uint8_t> withZero = modulus;
  withZero.insert(withZero.begin(), 0);  // as a big number prints with its sign byte
  // The extra leading zero is dropped: the blob is a 20-byte header followed by exactly 384
  // modulus bytes.
  std::vector<uint8_t> blob = MakePublicKeyBlob(withZero, 65537);
  ASSERT_EQ(blob.size(), 20u + 384u);
  // The first byte 6 is what a public key blob must carry; below, the value 7 is refused as a
  // private key blob.
  EXPECT_EQ(blob[0], 6);
  // The modulus is stored reversed, with its least significant byte first, right after the header.
  EXPECT_EQ(blob[20], modulus.back());
  EXPECT_EQ(blob.back(), modulus.front());
  std::string problem;
  auto info = ParsePublicKeyBlob(blob, problem);
  ASSERT_TRUE(info) << problem;
  // 384 modulus bytes give 3072 bits, and the signature length equals the modulus length in bytes.
  EXPECT_EQ(info->bits, 3072u);
  EXPECT_EQ(info->exponent, 65537u);
  EXPECT_EQ(SignatureLength(*info), 384u);
}

TEST(PublicKeyBlob, EveryDamageIsNamed) {
  const std::vector<uint8_t> good = MakePublicKeyBlob(Modulus(384), 65537);
  // Each damaged copy changes one byte of a good blob, so the refusal comes from that byte alone.
  auto changed = [&](size_t at, uint8_t value) {
    auto blob = good;
    blob[at] = value;
    return blob;
  };
  const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  auto longer = good;
  longer.push_back(1);
  // The cases damage the header fields (type at byte 0, version at 1, algorithm at 5, magic at 11,
  // bit length at 12), make the length one byte off either way, and use a 1024-bit key, exponents
  // 1 and 65536, and a zero top modulus byte. They also try 404 bytes of text, which has the right
  // total length of 20 + 384.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"private key blob", changed(0, 7)},
      {"other version", changed(1, 1)},
      {"other algorithm", changed(5, 0x66)},
      {"RSA2 magic", changed(11, '2')},
      {"bit length 1024", MakePublicKeyBlob(Modulus(128), 65537)},
      {"bit length not whole bytes", changed(12, 1)},
      {"one byte short", cut},
      {"one byte more", longer},
      {"exponent 1", MakePublicKeyBlob(Modulus(384), 1)},
      {"even exponent", MakePublicKeyBlob(Modulus(384), 65536)},
      {"top byte of the modulus zero", changed(good.size() - 1, 0)},
      {"a text file", std::vector<uint8_t>(404, 'A')},
  };
  for (const auto& [name, blob] : cases) {
    std::string problem;
    EXPECT_FALSE(ParsePublicKeyBlob(blob, problem)) << name;
    EXPECT_FALSE(problem.empty()) << name;
  }
}

TEST(CatalogueExpiry, ReadsWhatThePublisherWrites) {
  // ExpiryLines writes the [Expiry] section, and CatalogueExpiry must read back the same file time
  // with no problem text.
  const std::string text = "[Root]\r\nversions.ini=NA;1;2;3\r\n" + ExpiryLines(134416237200000000ull);
  std::string problem;
  EXPECT_EQ(CatalogueExpiry(CatalogueIndex::FromText(text), problem), 134416237200000000ull);
  EXPECT_TRUE(problem.empty());
}

TEST(CatalogueExpiry, RefusesWhatIsMissingOrMalformed) {
  // Refused: no [Expiry] section, the key misspelt, an empty, negative or exponent-form value, and
  // a number beyond 64 bits.
  const char* cases[] = {
      "[Root]\r\nx=1\r\n",                      // no section
      "[Expiry]\r\nExpire=134416237200000000\r\n",  // no entry
      "[Expiry]\r\nExpires=\r\n",
      "[Expiry]\r\nExpires=-1\r\n",
      "[Expiry]\r\nExpires=1344162372e8\r\n",
      "[Expiry]\r\nExpires=99999999999999999999\r\n",  // past 64 bits
  };
  for (const char* text : cases) {
    std::string problem;
    EXPECT_FALSE(CatalogueExpiry(CatalogueIndex::FromText(text), problem)) << text;
    EXPECT_FALSE(problem.empty()) << text;
  }
}

TEST(CataloguePublication, ReadsWhatThePublisherWrites) {
  // PublicationLines writes the product and channel names into [Publication], and both must come
  // back unchanged.
  const std::string text =
      "[Root]\r\nversions.ini=NA;1;2;3\r\n" + PublicationLines({"quorvex.printer", "beta-2"});
  std::string problem;
  auto publication = CataloguePublication(CatalogueIndex::FromText(text), problem);
  ASSERT_TRUE(publication) << problem;
  EXPECT_EQ(publication->product, "quorvex.printer");
  EXPECT_EQ(publication->channel, "beta-2");
}

TEST(CataloguePublication, RefusesWhatIsMissingOrMalformed) {
  // Both names must be present and non-empty. As the cases show, they must also be free of blanks,
  // ";" and bytes outside ASCII.
  const char* cases[] = {
      "[Root]\r\nx=1\r\n",                                      // no section
      "[Publication]\r\nProduct=quorvex.printer\r\n",             // no channel
      "[Publication]\r\nChannel=release\r\n",                     // no product
      "[Publication]\r\nProduct=\r\nChannel=release\r\n",         // empty
      "[Publication]\r\nProduct=a b\r\nChannel=release\r\n",      // a blank
      "[Publication]\r\nProduct=a;b\r\nChannel=release\r\n",      // a separator
      "[Publication]\r\nProduct=a\r\nChannel=r\xe9lease\r\n",     // not ASCII
  };
  for (const char* text : cases) {
    std::string problem;
    EXPECT_FALSE(CataloguePublication(CatalogueIndex::FromText(text), problem)) << text;
    EXPECT_FALSE(problem.empty()) << text;
  }
  // 64 characters is the longest name accepted; 65 is refused.
  EXPECT_TRUE(IsPublicationName(std::string(64, 'a')));
  EXPECT_FALSE(IsPublicationName(std::string(65, 'a')));
}

TEST(FileTimeText, Dates) {
  // Each file time is printed to the minute in UTC. The cases include a leap day in a year
  // divisible by 400, and a day after February in a year divisible by 100 but not by 400.
  struct Case {
    uint64_t fileTime;
    const char* text;
  } cases[] = {
      {0, "1601-01-01 00:00 UTC"},
      {116444736000000000ull, "1970-01-01 00:00 UTC"},
      {125963423400000000ull, "2000-02-29 23:59 UTC"},
      {134416237200000000ull, "2026-12-13 08:22 UTC"},
      {157520592000000000ull, "2100-03-01 12:00 UTC"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTimeText(c.fileTime), c.text) << c.fileTime;
}

}  // namespace
}  // namespace catalogue
