// The system's provider under the conditions the client relies on: SHA-256
// digests of known texts, and signatures that openssl made checked by
// CryptImportKey/CryptVerifySignature, with every way a signature can be
// wrong refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/scratch.h"
#include "testing/signing_test_key.h"
#include "win32/crypto.h"

namespace {

using testing_support::ScratchFolder;
using win32::SignatureVerdict;

// Lower-case hex of the digest, two digits per byte in order, so it compares with the published
// digest strings; a byte 0xe3 gives "e3".
std::string Hex(const win32::Sha256Bytes& digest) {
  std::string text;
  for (unsigned char byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// Each text is hashed twice, once from memory and once from a file in the scratch folder, and both
// must give the same published digest.
TEST(Sha256, KnownDigests) {
  // FIPS 180-2 examples and the empty text.
  struct Case {
    std::string text, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    auto memory = win32::Sha256OfBytes(c.text.data(), c.text.size());
    ASSERT_TRUE(memory) << c.text;
    EXPECT_EQ(Hex(*memory), c.digest) << c.text;
    // The same file name is rewritten for each case, so each file digest comes from the text just
    // written.
    ASSERT_TRUE(testing_support::WriteFileBytes(scratch.Path("t.bin"), c.text));
    auto file = win32::Sha256OfFile(scratch.Path("t.bin"));
    ASSERT_TRUE(file) << c.text;
    EXPECT_EQ(Hex(*file), c.digest) << c.text;
  }
}

TEST(Sha256, AFileLongerThanOneReadEqualsItsBytes) {
  ScratchFolder scratch;
  std::string bytes;
  // The byte follows i (i * 7919 shifted right by 3, low eight bits kept), so a block read twice,
  // skipped or out of order changes the digest; i = 1 gives 989, kept as 0xDD.
  for (uint32_t i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7919u >> 3);
  ASSERT_TRUE(testing_support::WriteFileBytes(scratch.Path("big.bin"), bytes));
  auto file = win32::Sha256OfFile(scratch.Path("big.bin"));
  auto memory = win32::Sha256OfBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(file && memory);
  EXPECT_EQ(*file, *memory);
}

TEST(Sha256, AMissingFileHasNoDigest) {
  ScratchFolder scratch;
  // Starts at 0 so that the check below proves Sha256OfFile wrote the system's error through the
  // pointer.
  DWORD error = 0;
  EXPECT_FALSE(win32::Sha256OfFile(scratch.Path("none.bin"), &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// SetUp writes the signed text into a fresh scratch folder before each test; Check verifies that
// file against a key blob and a signature and keeps only the verdict.
class Signature : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::WriteFileBytes(signedFile_, testing_support::kOpensslSignedText));
  }
  SignatureVerdict Check(const std::vector<uint8_t>& key, const std::vector<uint8_t>& signature) {
    return win32::VerifyRsaSha256File(key, signedFile_, signature).verdict;
  }
  ScratchFolder scratch_;
  // Declared after scratch_ because members are initialised in declaration order, so the folder
  // exists when the path is made.
  std::string signedFile_ = scratch_.Path("signed.txt");
};

TEST_F(Signature, OpensslsSignatureVerifies) {
  EXPECT_EQ(Check(testing_support::TestPublicKeyBlob(), testing_support::OpensslSignature()),
            SignatureVerdict::Valid);
}

TEST_F(Signature, TheProvidersOwnSignatureVerifiesToo) {
  auto signature = testing_support::SignWithTestKey(testing_support::kOpensslSignedText);
  // 384 bytes is the length of one signature made with a 3072-bit RSA key.
  ASSERT_EQ(signature.size(), 384u);
  EXPECT_EQ(signature, testing_support::OpensslSignature())
      << "PKCS#1 v1.5 is deterministic: both must give the same bytes";
  EXPECT_EQ(Check(testing_support::TestPublicKeyBlob(), signature), SignatureVerdict::Valid);
}

TEST_F(Signature, EveryWrongSignatureIsRefused) {
  const auto good = testing_support::OpensslSignature();
  auto flipped = good;
  // Flips the lowest bit of byte 100.
  flipped[100] ^= 1;
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  auto longer = good;
  longer.push_back(0);
  auto leadingZero = good;
  leadingZero.insert(leadingZero.begin(), 0);
  // The bytes in the opposite order, the little-endian order that CryptVerifySignature itself
  // takes; the verifier expects openssl's order, so this must be refused.
  std::vector<uint8_t> reversed(good.rbegin(), good.rend());
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"one bit changed", flipped}, {"one byte short", shorter},
      {"one byte more", longer},    {"a zero byte in front", leadingZero},
      {"empty", {}},                {"byte order of CryptoAPI passed as is", reversed},
      {"all zeros", std::vector<uint8_t>(384, 0)},
      {"huge", std::vector<uint8_t>(1 << 20, 0x5A)},
  };
  for (const auto& [name, signature] : cases)
    EXPECT_EQ(Check(testing_support::TestPublicKeyBlob(), signature), SignatureVerdict::Invalid)
        << name;
}

TEST_F(Signature, AChangedFileIsRefused) {
  ASSERT_TRUE(testing_support::WriteFileBytes(
      signedFile_, std::string(testing_support::kOpensslSignedText) + " "));
  EXPECT_EQ(Check(testing_support::TestPublicKeyBlob(), testing_support::OpensslSignature()),
            SignatureVerdict::Invalid);
}

TEST_F(Signature, AnotherKeyIsRefused) {
  EXPECT_EQ(Check(testing_support::OtherPublicKeyBlob(), testing_support::OpensslSignature()),
            SignatureVerdict::Invalid);
}

TEST_F(Signature, AKeyTheProviderCannotTakeAndAMissingFile) {
  // A four-byte blob and an empty one cannot be imported as a key: the verdict is KeyRefused
  // rather than Invalid.
  EXPECT_EQ(Check({1, 2, 3, 4}, testing_support::OpensslSignature()), SignatureVerdict::KeyRefused);
  EXPECT_EQ(Check({}, testing_support::OpensslSignature()), SignatureVerdict::KeyRefused);
  // A file never written gives Unreadable even though the key and the signature are good.
  signedFile_ = scratch_.Path("gone.txt");
  EXPECT_EQ(Check(testing_support::TestPublicKeyBlob(), testing_support::OpensslSignature()),
            SignatureVerdict::Unreadable);
}

}  // namespace
