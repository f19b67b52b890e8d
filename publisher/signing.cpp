/*
 * Wraps an OpenSSL RSA private key for signing publications. SigningKey owns an EVP_PKEY through
 * the private Key holder, which frees it on destruction and cannot be copied, so SigningKey can be
 * moved but not copied. Load and Generate make one; Sign, PublicKeyBlob and PrivatePem read the
 * held key, and MakeKeyPair and ExportPublicKey combine them to write key files. Failures come
 * back as nullopt or an empty result, often with an error string.
 */
#include "signing.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace publisher {
namespace {

// Takes the oldest error in OpenSSL's queue and clears the rest, so a later message does not pick
// up a stale one.
std::string OpensslError() {
  unsigned long code = ERR_get_error();
  if (!code) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

// Deleters that let unique_ptr free OpenSSL objects on every return path.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BignumFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};

// An existing file is truncated in place rather than recreated, so it keeps any permissions
// already set on it.
bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

// Sole owner of the EVP_PKEY. The deleted copy operations keep it from being freed twice.
struct SigningKey::Key {
  explicit Key(EVP_PKEY* k) : pkey(k) {}
  ~Key() { EVP_PKEY_free(pkey); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  EVP_PKEY* pkey;
};

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

catalogue::Sha256Digest Sha256(const std::vector<uint8_t>& bytes) {
  catalogue::Sha256Digest digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

std::optional<SigningKey> SigningKey::Load(const fs::path& path, std::string& error) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) {
    error = "cannot read the private key " + path.string();
    return std::nullopt;
  }
  EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (!pkey) {
    error = path.string() + " holds no PEM private key: " + OpensslError();
    return std::nullopt;
  }
  // The key goes into its holder before the checks below, so it is freed when they reject it.
  auto key = std::make_unique<Key>(pkey);
  if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_RSA) {
    error = path.string() + " is not an RSA key";
    return std::nullopt;
  }
  const int bits = EVP_PKEY_get_bits(pkey);
  // The bit length must lie in the range that the client accepts.
  if (bits < static_cast<int>(catalogue::kSmallestKeyBits) ||
      bits > static_cast<int>(catalogue::kLargestKeyBits)) {
    error = path.string() + " is a " + std::to_string(bits) + "-bit key; the client takes " +
            std::to_string(catalogue::kSmallestKeyBits) + " to " +
            std::to_string(catalogue::kLargestKeyBits) + " bits";
    return std::nullopt;
  }
  return SigningKey(std::move(key));
}

std::optional<SigningKey> SigningKey::Generate(std::string& error) {
  EVP_PKEY* pkey = EVP_RSA_gen(kMakerKeyBits);
  if (!pkey) {
    error = "cannot make an RSA key: " + OpensslError();
    return std::nullopt;
  }
  return SigningKey(std::make_unique<Key>(pkey));
}

std::vector<uint8_t> SigningKey::Sign(const std::vector<uint8_t>& bytes) const {
  std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  size_t length = 0;
  // EVP_DigestSignInit sets keyContext to a context owned by context, so it is not freed here. The
  // padding is then set to PKCS#1 v1.5. The first EVP_DigestSign, with no buffer, only reports the
  // largest signature length.
  if (!context ||
      EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, key_->pkey) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, bytes.data(), bytes.size()) != 1)
    return {};
  std::vector<uint8_t> signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, bytes.data(), bytes.size()) != 1)
    return {};
  // The second call reports the actual length, which can be smaller than the first.
  signature.resize(length);
  return signature;
}

std::vector<uint8_t> SigningKey::PublicKeyBlob() const {
  BIGNUM* modulus = nullptr;
  BIGNUM* exponent = nullptr;
  EVP_PKEY_get_bn_param(key_->pkey, OSSL_PKEY_PARAM_RSA_N, &modulus);
  EVP_PKEY_get_bn_param(key_->pkey, OSSL_PKEY_PARAM_RSA_E, &exponent);
  std::unique_ptr<BIGNUM, BignumFree> n(modulus), e(exponent);
  // MakePublicKeyBlob takes a 32-bit exponent, so a wider exponent yields an empty blob. n and e
  // are freed by their holders on every path.
  if (!n || !e || BN_num_bits(e.get()) > 32) return {};
  std::vector<uint8_t> bigEndian(static_cast<size_t>(BN_num_bytes(n.get())));
  // BN_bn2bin writes the modulus with its most significant byte first and no leading zero bytes.
  BN_bn2bin(n.get(), bigEndian.data());
  return catalogue::MakePublicKeyBlob(bigEndian, static_cast<uint32_t>(BN_get_word(e.get())));
}

std::string SigningKey::PrivatePem() const {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // Written with no cipher, so the PEM is unencrypted.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_->pkey, nullptr, nullptr, 0, nullptr,
                                       nullptr) != 1)
    return {};
  char* data = nullptr;
  long length = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's own memory, so it is copied into the string before the BIO is
  // freed.
  return std::string(data, static_cast<size_t>(length));
}

int SigningKey::Bits() const { return EVP_PKEY_get_bits(key_->pkey); }

bool MakeKeyPair(const fs::path& privatePath, const fs::path& publicPath, std::string& error) {
  std::error_code ignored;
  // The check comes before a key is generated, so an existing key file is never overwritten.
  if (fs::exists(privatePath, ignored)) {
    error = privatePath.string() +
            " exists: a new key would lock out every installation that trusts the old one";
    return false;
  }
  auto key = SigningKey::Generate(error);
  if (!key) return false;
  const std::string pem = key->PrivatePem();
  const std::vector<uint8_t> blob = key->PublicKeyBlob();
  if (pem.empty() || blob.empty()) {
    error = "cannot write out the new key: " + OpensslError();
    return false;
  }
  {
    // Readable by its owner only from the first byte on.
    std::ofstream create(privatePath, std::ios::binary);
    if (!create) {
      error = "cannot create " + privatePath.string();
      return false;
    }
  }
  // Permissions are narrowed on the empty file before any key byte is written. WriteFile then
  // truncates it without recreating it.
  fs::permissions(privatePath, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ignored);
  if (!WriteFile(privatePath, pem, error)) return false;
  // The public blob is written only after the private key was written.
  return WriteFile(publicPath, std::string(blob.begin(), blob.end()), error);
}

bool ExportPublicKey(const fs::path& privatePath, const fs::path& publicPath, std::string& error) {
  auto key = SigningKey::Load(privatePath, error);
  if (!key) return false;
  const std::vector<uint8_t> blob = key->PublicKeyBlob();
  if (blob.empty()) {
    error = "cannot take the public key of " + privatePath.string();
    return false;
  }
  return WriteFile(publicPath, std::string(blob.begin(), blob.end()), error);
}

}  // namespace publisher
