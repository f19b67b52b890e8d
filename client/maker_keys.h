#pragma once
// The maker's public keys built into the program: resources of type
// "MAKERKEY" (numbered from 1), put in at build time from the publisher's
// maker.key files. A program built with keys takes only catalogues that one
// of them signed; nothing outside the program can turn that off.
#include <cstdint>
#include <vector>

#include "catalogue/catalogue_signing.h"

namespace client {

inline constexpr const char* kMakerKeyResourceType = "MAKERKEY";

// In resource order; empty for a program built without keys.
std::vector<std::vector<uint8_t>> BuiltInMakerKeys();

// The product and channel whose signed catalogues the program takes, as it
// was built (CMake options QV_PRODUCT and QV_CHANNEL).
catalogue::Publication AcceptedPublication();

}  // namespace client
