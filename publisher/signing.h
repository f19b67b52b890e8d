#pragma once
// The maker's signing key for a publication: RSA 3072 in PEM (as Debian's
// openssl writes it), SHA-256 digests of what is served, RSA PKCS#1 v1.5
// signatures over SHA-256, and the public key in the form the client reads
// (a CryptoAPI PUBLICKEYBLOB, catalogue/catalogue_signing.h). On Debian's
// libcrypto: no cryptography of ours.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_signing.h"

namespace publisher {

inline constexpr int kMakerKeyBits = 3072;

catalogue::Sha256Digest Sha256(const std::vector<uint8_t>& bytes);

class SigningKey {
 public:
  // Reads a PEM private key (PKCS#8 or PKCS#1); nothing with `error` set
  // when it cannot be read, is not RSA, or is shorter than 2048 bits.
  static std::optional<SigningKey> Load(const std::filesystem::path& path, std::string& error);
  // A new RSA key pair of kMakerKeyBits.
  static std::optional<SigningKey> Generate(std::string& error);

  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;
  ~SigningKey();

  // Most significant byte first, as openssl writes signatures.
  std::vector<uint8_t> Sign(const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> PublicKeyBlob() const;
  std::string PrivatePem() const;
  int Bits() const;

 private:
  struct Key;
  explicit SigningKey(std::unique_ptr<Key> key);
  std::unique_ptr<Key> key_;
};

// Writes a new key pair: the private key (readable by its owner only) and
// the public key blob. Refuses to replace an existing private key, which
// would orphan every installation that trusts it.
bool MakeKeyPair(const std::filesystem::path& privatePath, const std::filesystem::path& publicPath,
                 std::string& error);
// The public key blob of an existing private key.
bool ExportPublicKey(const std::filesystem::path& privatePath,
                     const std::filesystem::path& publicPath, std::string& error);

}  // namespace publisher
