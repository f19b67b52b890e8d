#pragma once
// A minimal 32-bit PE image with one .rsrc section, for the tests: with a
// version resource of the given file version, or with a resource tree that
// holds only some other type.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace publisher_testing {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// versionMs/Ls as in VS_FIXEDFILEINFO; `resourceType` 16 is RT_VERSION.
inline std::vector<uint8_t> SamplePe(uint32_t versionMs, uint32_t versionLs,
                                     uint32_t resourceType = 16) {
  constexpr size_t kPe = 64, kSectionTable = kPe + 4 + 20 + 224, kRaw = 512;
  constexpr uint32_t kRva = 0x1000;
  std::vector<uint8_t> b(kRaw + 256, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  Put16(b, kPe + 4, 0x14C);       // i386
  Put16(b, kPe + 6, 1);           // one section
  Put16(b, kPe + 20, 224);        // optional header size
  const size_t optional = kPe + 24;
  Put16(b, optional, 0x10B);      // PE32
  Put32(b, optional + 92, 16);    // data directories
  Put32(b, optional + 96 + 16, kRva);
  Put32(b, optional + 96 + 20, 256);
  std::memcpy(&b[kSectionTable], ".rsrc", 5);
  Put32(b, kSectionTable + 8, 256);
  Put32(b, kSectionTable + 12, kRva);
  Put32(b, kSectionTable + 16, 256);
  Put32(b, kSectionTable + 20, kRaw);
  // type -> name -> language -> data entry -> VS_VERSIONINFO
  Put16(b, kRaw + 14, 1);
  Put32(b, kRaw + 16, resourceType);
  Put32(b, kRaw + 20, 0x80000000u | 24);
  Put16(b, kRaw + 24 + 14, 1);
  Put32(b, kRaw + 24 + 16, 1);
  Put32(b, kRaw + 24 + 20, 0x80000000u | 48);
  Put16(b, kRaw + 48 + 14, 1);
  Put32(b, kRaw + 48 + 16, 1033);
  Put32(b, kRaw + 48 + 20, 72);
  Put32(b, kRaw + 72, kRva + 88);
  Put32(b, kRaw + 72 + 4, 92);
  const size_t info = kRaw + 88;
  Put16(b, info, 92);
  Put16(b, info + 2, 52);
  const std::string key = "VS_VERSION_INFO";
  for (size_t i = 0; i < key.size(); ++i) Put16(b, info + 6 + 2 * i, static_cast<uint8_t>(key[i]));
  Put32(b, info + 40, 0xFEEF04BD);
  Put32(b, info + 44, 0x00010000);
  Put32(b, info + 48, versionMs);
  Put32(b, info + 52, versionLs);
  return b;
}

}  // namespace publisher_testing
