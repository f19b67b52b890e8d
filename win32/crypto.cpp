/*
 * Computes SHA-256 digests and checks RSA signatures through CryptoAPI, each public call acquiring
 * its own verify-only provider context and holding it, the hash and any key in handle wrappers.
 * The helpers share one pattern: on failure they store GetLastError through the optional error
 * pointer and report false or nothing, and the public functions stop at the first step that fails.
 * Files are read in fixed chunks, data in memory in pieces that fit a DWORD length.
 */
#include "win32/crypto.h"

#include <algorithm>

#include "win32/handles.h"

namespace win32 {
namespace {

constexpr DWORD kReadChunk = 64 * 1024;

bool AcquireProvider(CryptProvider& provider, DWORD* error) {
  // CRYPT_VERIFYCONTEXT needs no key container, since hashing and checking with an imported public
  // key use no private key; CRYPT_SILENT keeps the provider from showing any interface.
  if (::CryptAcquireContextA(provider.put(), nullptr, nullptr, PROV_RSA_AES,
                             CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    return true;
  if (error) *error = ::GetLastError();
  return false;
}

bool NewSha256(const CryptProvider& provider, CryptHash& hash, DWORD* error) {
  if (::CryptCreateHash(provider.get(), kCalgSha256, 0, 0, hash.put())) return true;
  if (error) *error = ::GetLastError();
  return false;
}

// Feeds the whole file into the hash; false (with the code) on any failure.
bool HashFile(const CryptHash& hash, const std::string& path, DWORD* error) {
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    if (error) *error = ::GetLastError();
    return false;
  }
  // One 64 KiB buffer is reused for every read.
  std::vector<BYTE> buffer(kReadChunk);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer.data(), kReadChunk, &read, nullptr)) {
      if (error) *error = ::GetLastError();
      return false;
    }
    // A successful read of zero bytes is the end of the file: everything before it has been
    // hashed.
    if (read == 0) return true;
    if (!::CryptHashData(hash.get(), buffer.data(), read, 0)) {
      if (error) *error = ::GetLastError();
      return false;
    }
  }
}

std::optional<Sha256Bytes> DigestOf(const CryptHash& hash, DWORD* error) {
  Sha256Bytes digest{};
  DWORD length = static_cast<DWORD>(digest.size());
  // A length other than 32 would leave part of the digest unset, so it fails as well.
  if (!::CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &length, 0) ||
      length != digest.size()) {
    if (error) *error = ::GetLastError();
    return std::nullopt;
  }
  return digest;
}

}  // namespace

std::optional<Sha256Bytes> Sha256OfBytes(const void* bytes, size_t count, DWORD* error) {
  CryptProvider provider;
  CryptHash hash;
  // The hash is created only once the provider is held.
  if (!AcquireProvider(provider, error) || !NewSha256(provider, hash, error)) return std::nullopt;
  const BYTE* at = static_cast<const BYTE*>(bytes);
  while (count > 0) {
    // CryptHashData takes a DWORD length, so the data goes in pieces of at most 2^30 bytes; for
    // example 3 GiB is hashed in three calls of 1 GiB.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    if (!::CryptHashData(hash.get(), at, piece, 0)) {
      if (error) *error = ::GetLastError();
      return std::nullopt;
    }
    at += piece;
    count -= piece;
  }
  return DigestOf(hash, error);
}

std::optional<Sha256Bytes> Sha256OfFile(const std::string& path, DWORD* error) {
  CryptProvider provider;
  CryptHash hash;
  if (!AcquireProvider(provider, error) || !NewSha256(provider, hash, error) ||
      !HashFile(hash, path, error))
    return std::nullopt;
  return DigestOf(hash, error);
}

SignatureCheck VerifyRsaSha256File(const std::vector<uint8_t>& publicKeyBlob,
                                   const std::string& signedFile,
                                   const std::vector<uint8_t>& signature) {
  SignatureCheck check;
  CryptProvider provider;
  // The verdict starts as Invalid, so each return sets the verdict it means.
  if (!AcquireProvider(provider, &check.error)) {
    check.verdict = SignatureVerdict::NoProvider;
    return check;
  }
  CryptKey key;
  // An empty blob is taken as refused without asking the provider.
  if (publicKeyBlob.empty() ||
      !::CryptImportKey(provider.get(), publicKeyBlob.data(),
                        static_cast<DWORD>(publicKeyBlob.size()), 0, 0, key.put())) {
    check.error = ::GetLastError();
    check.verdict = SignatureVerdict::KeyRefused;
    return check;
  }
  CryptHash hash;
  if (!NewSha256(provider, hash, &check.error)) {
    check.verdict = SignatureVerdict::NoProvider;
    return check;
  }
  if (!HashFile(hash, signedFile, &check.error)) {
    check.verdict = SignatureVerdict::Unreadable;
    return check;
  }
  // The copy is reversed: signature bytes 01 02 03 become 03 02 01.
  std::vector<BYTE> littleEndian(signature.rbegin(), signature.rend());
  // An empty signature reads as Invalid without a provider call.
  if (littleEndian.empty() ||
      !::CryptVerifySignatureA(hash.get(), littleEndian.data(),
                               static_cast<DWORD>(littleEndian.size()), key.get(), nullptr, 0)) {
    check.error = ::GetLastError();
    check.verdict = SignatureVerdict::Invalid;
    return check;
  }
  check.verdict = SignatureVerdict::Valid;
  // The code is set to 0 explicitly, so a Valid check carries none.
  check.error = 0;
  return check;
}

}  // namespace win32
