#pragma once
// A maker's key for tests only: an RSA 3072 pair made once with Debian's
// openssl (genrsa, then "rsa -outform MSBLOB" for both halves), a second
// public key of another pair, and a message with the signature openssl's
// "dgst -sha256 -sign" gave it. Tests sign with the private half through
// the system's provider; nothing here is a real maker's key.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

std::vector<uint8_t> TestPublicKeyBlob();
std::vector<uint8_t> OtherPublicKeyBlob();  // of a different key pair (2048 bits)

// The text openssl signed, and its signature (most significant byte first).
inline constexpr const char* kOpensslSignedText =
    "A catalogue signed by openssl, checked by CryptoAPI.\n";
std::vector<uint8_t> OpensslSignature();

// RSA PKCS#1 v1.5 over SHA-256 of the bytes with the test key's private
// half, most significant byte first as openssl writes it; empty on failure.
std::vector<uint8_t> SignWithTestKey(const std::string& bytes);

}  // namespace testing_support
