#pragma once
// SHA-256 digests and RSA signature checks by the system's own provider
// (CryptoAPI, PROV_RSA_AES: SHA-256 there since Windows XP SP3). No
// cryptography of ours: the provider does the arithmetic.
#include <windows.h>
#include <wincrypt.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

using Sha256Bytes = std::array<uint8_t, 32>;

// CALG_SHA_256: in PROV_RSA_AES from Windows XP SP3 on, but the headers
// show it only to builds for later systems than ours.
inline constexpr ALG_ID kCalgSha256 = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

// Nothing when the provider cannot be had or the file cannot be read whole;
// `error` then holds the system's code.
std::optional<Sha256Bytes> Sha256OfBytes(const void* bytes, size_t count, DWORD* error = nullptr);
std::optional<Sha256Bytes> Sha256OfFile(const std::string& path, DWORD* error = nullptr);

enum class SignatureVerdict {
  Valid,
  Invalid,        // the signature does not belong to the file under this key
  KeyRefused,     // the provider would not take the key
  Unreadable,     // the signed file could not be read
  NoProvider,     // no provider of the kind (before Windows XP SP3)
};
struct SignatureCheck {
  SignatureVerdict verdict = SignatureVerdict::Invalid;
  DWORD error = 0;  // the system's code behind anything but Valid
};

// Checks an RSA PKCS#1 v1.5 signature over the SHA-256 of the file's bytes.
// `publicKeyBlob` is a PUBLICKEYBLOB; `signature` is as openssl writes it,
// most significant byte first (CryptoAPI wants the reverse, done here).
SignatureCheck VerifyRsaSha256File(const std::vector<uint8_t>& publicKeyBlob,
                                   const std::string& signedFile,
                                   const std::vector<uint8_t>& signature);

}  // namespace win32
