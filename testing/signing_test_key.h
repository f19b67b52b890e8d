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
// testing/keys/rotation-maker.key: the public half of the rotation key below.
std::vector<uint8_t> RotationPublicKeyBlob();

// The text openssl signed, and its signature (most significant byte first).
inline constexpr const char* kOpensslSignedText =
    "A catalogue signed by openssl, checked by CryptoAPI.\n";
std::vector<uint8_t> OpensslSignature();

// RSA PKCS#1 v1.5 over SHA-256 of the bytes with the test key's private
// half, most significant byte first as openssl writes it; empty on failure.
std::vector<uint8_t> SignWithTestKey(const std::string& bytes);
// The same with the rotation key, a second maker's key (2048 bits) whose
// public half is testing/keys/rotation-maker.key; test-maker.key holds the
// public half of the first.
std::vector<uint8_t> SignWithRotationKey(const std::string& bytes);
std::vector<uint8_t> SignWithPrivateBlob(const std::vector<uint8_t>& privateBlob,
                                         const std::string& bytes);

}  // namespace testing_support
