/*
 * Gives tests fixed RSA key material and a known signature as bytes, and signs data with the test
 * key's private half through CryptoAPI. The keys and the openssl signature are kept as hex text
 * that FromHex turns into bytes on every call. SignWithTestKey imports the private blob into a
 * throwaway provider context, hashes the bytes with SHA-256 and signs the hash. It then reverses
 * the result into the byte order openssl writes, so its signatures and OpensslSignature compare
 * directly.
 */
#include "testing/signing_test_key.h"

#include <windows.h>

#include "win32/crypto.h"
#include "win32/handles.h"

namespace testing_support {
namespace {

// The public half of the test key in the blob form CryptImportKey reads; TestPublicKeyBlob returns
// its bytes unchanged.
const char* const kPublicBlobHex =
    "0602000000a4000052534131000c000001000100f7939e1226ab378b017cfa86951eaae8c65f2a882e8ce65c06928f7d"
    "97e2fc9f66d8ce0813eae8eb3f10039cfee76fa0429fd7d1124732dc979ff1b02b5ba644942f412a5bcb4fce0d5e0ed5"
    "50b7d1e0d761f417a1b8334952af0fc0f0caab2f110e40687c1c7df62522d0ff3ef3343571350571482600c4e821a515"
    "1d6a5142cafb41d482c33582e171b8281bc8471d19f4ab6b12466ce111b2ce26d6023d64013832b47b3574536a1ec457"
    "1af155bcc93845393dd45170c7b4879646d784a8b30334915685b4beb9f7b010a1871f27065185dd8e0630a722d2fdfa"
    "43e155522fe755f500c1bf752b6c60c396b34861dfaed60e076cd3d32ca34c7a2784242a3cbee1af3dd36937dcd44960"
    "d64671c1734417df9951ce5876b5026924f859d78eb2785e11f4c656460837d12d134d3c6574c2bdf4ffb36f4aa1b66e"
    "39b66700a416313a9e547869fa69d97755c674d5b8175cc7087ad917685182a6f5ffae18e3a6a2fcd5d64c62e31cd23b"
    "3846697c97d8a28e81d308063d93e4aecd8709be";

// The private half, decoded only inside SignWithTestKey and never handed to callers.
const char* const kPrivateBlobHex =
    "0702000000a4000052534132000c000001000100f7939e1226ab378b017cfa86951eaae8c65f2a882e8ce65c06928f7d"
    "97e2fc9f66d8ce0813eae8eb3f10039cfee76fa0429fd7d1124732dc979ff1b02b5ba644942f412a5bcb4fce0d5e0ed5"
    "50b7d1e0d761f417a1b8334952af0fc0f0caab2f110e40687c1c7df62522d0ff3ef3343571350571482600c4e821a515"
    "1d6a5142cafb41d482c33582e171b8281bc8471d19f4ab6b12466ce111b2ce26d6023d64013832b47b3574536a1ec457"
    "1af155bcc93845393dd45170c7b4879646d784a8b30334915685b4beb9f7b010a1871f27065185dd8e0630a722d2fdfa"
    "43e155522fe755f500c1bf752b6c60c396b34861dfaed60e076cd3d32ca34c7a2784242a3cbee1af3dd36937dcd44960"
    "d64671c1734417df9951ce5876b5026924f859d78eb2785e11f4c656460837d12d134d3c6574c2bdf4ffb36f4aa1b66e"
    "39b66700a416313a9e547869fa69d97755c674d5b8175cc7087ad917685182a6f5ffae18e3a6a2fcd5d64c62e31cd23b"
    "3846697c97d8a28e81d308063d93e4aecd8709beb93c76f347e83e3fd50054ccf28ece66b2f9ce3ce6a1617034cc235f"
    "8d9db4ea0a19f19a2b16e9e2bbe60a90a5e707ee5aa356f25de768c797b7d9e89c2262beabd85d395cb053c550b5f122"
    "9e906cc0b0ceefe47d6e07e13370f396e72b4d1124adee5d5ab793bc9b1879d60cb17fe24507c45d2471a64de02e475f"
    "3280f9b5f437c8bfef00e372295f6fdf2d7279555f8bbe560362810034e3dcb329f48f705fa1c0d8e22ac3c11d8177ca"
    "1015ba453467d60dc2e0948b01e37c926cd2cede2fdec97a5a7fbff1af0be13f89c3a448716e290c96ff9b625a733c57"
    "f14530c7b8f4e3e11852baebb34c1ecc174ebaea8b3d4c795ecd0dc5d7c6f813a433cea7c3985a6c8a64e7c5fc7725aa"
    "913dd60d6ee827054bec1f814bf161eb909bc958a71c1348fc8ad720868ab248f8d5ffb971b3ad3c86cb15ef37b49626"
    "2dfc90182b964bdc031627d2067c124425e77a47fe7a41b0444e7265e93591ebc3bcd7f4913c242128e58f537c20d2b6"
    "dcacdc3d91c68c2a045559238816c947bbf058dab931fd59616fbd2af769854ab4745b7c5ce51676218e9c10efafc29b"
    "e0a3e0ce744ba8a71f27b0be8cefa43ebf2a08433e627bcd55fef956e1fc7a08b5e4c9ad82ef03da31beac0fa25f0597"
    "78fcc6960732edc56b6e94b2a3c02288b9d7289b2875e57676502fb29f83ad4d6be9aaaa883b7bf948970e2a3496c1ae"
    "82a32e2f211ce38a48fd77a9e31966704905d331bed66d61486414e4053bf336c6346e088d6bc5b4368a93e09686927c"
    "8cbe94813ed86d9304b5bda7fb93757844ee22b007e0a2954b71548ee1cd18707a41bef3d8f764e5e91d4afd2a885e6a"
    "0642bf1e713a35b6e665b1affbc7175021b98e669ca70e685d2c927ccdda8ea6ea4dec33b08f074f92bb4330b6ecdc40"
    "6d1a51d7161bdbb61621138eef2e86e49341019beb13c027bd077d64300b864847c634320cdc24e3d5c756e26c0bee70"
    "dff307d7ae781730a7bda715aa21a4212e61e8645ceeb0544ade87ab6ce48ce2666418f71a800f49b9f5020d94b8c007"
    "2f8c7fca4695a97bccce9fe988f6ed8249936e31cf842d68bb42eccca3d0aa262446b63aed1ab1ecbb9a0c4de58c6d02"
    "1816284ded35564ec43c223e8d1569e2e01f4c475313c6c138ad4126ed88a0cd6c3d43ddf61acedfa946ae0a836b75b2"
    "d49627892a06f3e548a68a0b6a190ee2fc5910e54f7e94aa7789e695bd0203bbffddccf165b0251ede3a8efbabf0c1ab"
    "925de29aa66ccecc076009468fa71e951e548fd3c94eb421ed2a2f2fbe7a5717b9a8f869a521bc6a65c1c786ec134f33"
    "98505732bce8cffb866336f6ae0e074ce027a0d0993a89a0b16e2d4700a6f7dda411a879ca46155d07ba983442829141"
    "870963a0acc7f162934800231f9b281fb09f7bdc7943cba33b4bfc636fe741c2491d99e7ffa5ff448d95d9174edcaa47"
    "db0bd97a41030e0087003bad7ce3f450184b66486be7171352f3c7809fdc2e5193541607beb7b42b11c64a9fb9d836ce"
    "cef93093a0d6fc2831bf38ae70ef628a4afdab5ab575dc39d45ff3f5175540433f26e416cb6fe9790778e96cae98f17f"
    "2ee1060d70643a7a611047b13806fcc4cf18f0e02551d08f82be77fcffbacf5fb2947e8d20cda68fa1f9e8a5744b174e"
    "bb94509c2b826dbe07437ff5d9eae919b75b63c099813c6a4aed68aa35cfee83c5689eab8e90f25414b096b4b8f107c1"
    "b1f90d56ceac225540214e4e3459bc96e390c0bbcb39b0b733c20ae58d0fa9e3704ea7f9168a13f21cfd5ab9a25f21b1"
    "377cc2427a3e9814d39e0c4d913f3e47f250626ce9ebc016187d6da5bb3e4894b69454f18a02e34b5bc07a47d96c0db1"
    "aa1554bd80367e6b5a2e9ecdb1a122ccab645c0c";

// Returned unchanged by OtherPublicKeyBlob.
const char* const kOtherPublicBlobHex =
    "0602000000a4000052534131000800000100010043e2903d811dd465369150e5051abf4083b98c1d44e96b55418333ac"
    "62b125bfec4f99d9a4c74aaee9cb319737eb8d71b2a12b641217ef05e3aa349df7749257d023fb06081b60587e60db98"
    "80e1afdd379be440fff33f0422f1576d8f95ccaa2c72e10242cc0342609eecc0bbb4a6ef8d7ff70e3d44b4d2a899a8c9"
    "92e4caaae1011b44e069892d243adea3c57fb3eadc52aee4614722cbac6aedfa4b47b928f3334158abb529fdce5b5dd8"
    "ac5c877b302907df769d55b3716de56bd319dd39e6ab475d90410e226f42e7ffb699bb9819cc889d0c3c908cc7724815"
    "eea14602cd0e5d5711fce214f209c56f6f4d760fcf768cf5fb2ec93b4f7a7a58831b97b9";

// What openssl gave for kOpensslSignedText, stored most significant byte first as openssl writes
// it, which is also the order SignWithTestKey returns.
const char* const kOpensslSignatureHex =
    "2a91a4fccd0a105526d39fbe3c3273c725557066018a75eb38698a966874ada5216511f75b79a2a0a51ff4e31691e793"
    "598dd415ff8d1f8fb18cb951e59c77e7faeb469b27d2ba3cc95cced53ed54a88be4953eae40cca3f2c97eca3e6f166ce"
    "746a7cc9a9d653d535526a28287fdbe85e143efe213039fc76319e7156a21d67c5b7819c744b1fdc4ef74e53207528e2"
    "723fc49dc7b536d9ac14baccc224fd9452eff2d14ff3d1bc71237dc435a7163b5719fdf75ddde3bef85e256f96c2ef93"
    "cda794c9147613645eabdfaf09e8278a82fd2c3c688348d6663a9464ec72036659ef11e867ff10b7a13bd0d022d685b3"
    "399826218688bed8aa2d87125bdb64a1372254b5000fdc416a98e30736f786e521a2bd4480b8fddcfdc720b4f83f64dd"
    "9ce8354e71987cb20ab4c24411cd54257dccdd914abbe03973d9f35858f5346d70e9d9b328420f5d9894aa69392d7ca3"
    "c8465d20adb67580ac7e8ae4b93979e9050bb2653f1c487f3c34bd25ba0b8d1e67e7a2e63ab8c6875e22d4745ea11908";

// Reads two hex digits at a time, so an odd last digit is dropped. A pair that does not start with
// a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // The bound i + 1 < size keeps every two-character substr inside the text: "abc" gives the
  // single byte 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

// Each call decodes the text again and gives the caller a vector of its own.
std::vector<uint8_t> TestPublicKeyBlob() { return FromHex(kPublicBlobHex); }
std::vector<uint8_t> OtherPublicKeyBlob() { return FromHex(kOtherPublicBlobHex); }
std::vector<uint8_t> OpensslSignature() { return FromHex(kOpensslSignatureHex); }

std::vector<uint8_t> SignWithTestKey(const std::string& bytes) {
  // PROV_RSA_AES is the provider type that offers SHA-256. CRYPT_VERIFYCONTEXT asks for a context
  // with no stored key container, so the imported key lives only in this context and nothing goes
  // into the user's key store. CRYPT_SILENT keeps the provider from showing any interface.
  win32::CryptProvider provider;
  if (!::CryptAcquireContextA(provider.put(), nullptr, nullptr, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
    return {};
  std::vector<uint8_t> privateBlob = FromHex(kPrivateBlobHex);
  win32::CryptKey key;
  // No key protects the blob and no flags are passed, so the private key is taken as the blob
  // holds it.
  if (!::CryptImportKey(provider.get(), privateBlob.data(), static_cast<DWORD>(privateBlob.size()),
                        0, 0, key.put()))
    return {};
  win32::CryptHash hash;
  // The hash covers the string's raw bytes for its whole size, embedded zero bytes included.
  if (!::CryptCreateHash(provider.get(), win32::kCalgSha256, 0, 0, hash.put()) ||
      !::CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()), 0))
    return {};
  DWORD length = 0;
  // The first call, with a null buffer, only reports how long the signature will be; the second
  // call fills the vector sized from it.
  if (!::CryptSignHashA(hash.get(), AT_KEYEXCHANGE, nullptr, 0, nullptr, &length)) return {};
  std::vector<uint8_t> signature(length);
  if (!::CryptSignHashA(hash.get(), AT_KEYEXCHANGE, nullptr, 0, signature.data(), &length))
    return {};
  // The length reported by the second call is the one that counts, so the vector is cut to it.
  signature.resize(length);
  // CryptSignHashA writes the signature least significant byte first; reversing it gives openssl's
  // order, as the header promises.
  return {signature.rbegin(), signature.rend()};
}

}  // namespace testing_support
