/*
 * Finds the file version in a PE image's bytes. ReadHeaders locates the section table and the
 * resource directory's virtual address. FileOffset maps virtual addresses to file offsets through
 * the sections. FileVersionText walks the resource tree from the version type through the first
 * name and language to the data entry, then scans that data for the fixed file information. Every
 * read goes through Bytes, which checks bounds, so any short or odd input yields nothing.
 */
#include "catalogue/version_resource.h"

#include <cstdio>

namespace catalogue {
namespace {

constexpr uint32_t kVersionResourceType = 16;  // RT_VERSION
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
// In an entry's offset word this bit marks a subdirectory; in its name word it marks a named entry
// rather than an id.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
// Resource trees are three levels deep (type, name, language): two
// directories lead to the language level, whose entries are data.
constexpr int kDirectoryLevels = 2;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Compares without computing offset + length, so the sum cannot wrap: with size 10, offset 8 and
  // length 4, 4 <= 2 fails.
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    // Reads little-endian, as PE fields are stored.
    return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    return uint32_t{data_[offset]} | (uint32_t{data_[offset + 1]} << 8) |
           (uint32_t{data_[offset + 2]} << 16) | (uint32_t{data_[offset + 3]} << 24);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Filled from a 40-byte section header: virtual size at +8, virtual address at +12, raw size at
// +16, raw offset at +20.
struct Section {
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
};

struct Image {
  // Left empty when the image has no resource directory or its address is zero.
  std::optional<uint32_t> resourceRva;
  uint64_t sectionTable = 0;
  uint16_t sectionCount = 0;
};

std::optional<Image> ReadHeaders(const Bytes& file) {
  auto mz = file.U16(0);
  // The "MZ" header's word at 0x3C gives the offset of the PE signature.
  auto peOffset = file.U32(0x3C);
  if (!mz || *mz != 0x5A4D || !peOffset) return std::nullopt;
  auto signature = file.U32(*peOffset);
  if (!signature || *signature != 0x00004550) return std::nullopt;  // "PE\0\0"
  // The COFF header follows the 4-byte signature, with the section count at +2 and the optional
  // header's size at +16. The optional header starts 20 bytes in.
  const uint64_t coff = uint64_t{*peOffset} + 4;
  auto sections = file.U16(coff + 2);
  auto optionalSize = file.U16(coff + 16);
  const uint64_t optional = coff + 20;
  auto magic = file.U16(optional);
  if (!sections || !optionalSize || !magic) return std::nullopt;
  uint64_t countAt, directoriesAt;
  // The directory count sits 16 bytes further in PE32+, whose optional header has wider 64-bit
  // fields.
  if (*magic == 0x10B) {         // PE32
    countAt = optional + 92;
    directoriesAt = optional + 96;
  } else if (*magic == 0x20B) {  // PE32+
    countAt = optional + 108;
    directoriesAt = optional + 112;
  } else {
    return std::nullopt;
  }
  Image image;
  // The section table starts after the optional header's stated size, whatever its type.
  image.sectionTable = optional + *optionalSize;
  image.sectionCount = *sections;
  auto directoryCount = file.U32(countAt);
  constexpr uint32_t kResourceDirectory = 2;
  // The resource entry (index 2) must be counted and fit in the stated header; for PE32 this needs
  // an optional header size of at least 96 + 24 = 120.
  if (directoryCount && *directoryCount > kResourceDirectory &&
      directoriesAt + 8 * (kResourceDirectory + 1) <= optional + *optionalSize) {
    auto rva = file.U32(directoriesAt + 8 * kResourceDirectory);
    if (rva && *rva != 0) image.resourceRva = *rva;
  }
  return image;
}

// The file offset of a relative virtual address, through the section that
// holds it.
std::optional<uint64_t> FileOffset(const Bytes& file, const Image& image, uint32_t rva) {
  // The first section that contains the address wins; a truncated section table ends the search
  // with nothing.
  for (uint16_t i = 0; i < image.sectionCount; ++i) {
    const uint64_t at = image.sectionTable + 40ull * i;
    Section s;
    auto vsize = file.U32(at + 8), vaddr = file.U32(at + 12), rsize = file.U32(at + 16),
         roffset = file.U32(at + 20);
    if (!vsize || !vaddr || !rsize || !roffset) return std::nullopt;
    s = {*vaddr, *vsize, *rsize, *roffset};
    // A zero virtual size falls back to the raw size.
    const uint64_t extent = s.virtualSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
      const uint64_t inside = rva - s.virtualAddress;
      // Addresses in the part of a section beyond its raw data have no bytes in the file.
      if (inside >= s.rawSize) return std::nullopt;  // not stored in the file
      return uint64_t{s.rawOffset} + inside;
    }
  }
  return std::nullopt;
}

// The entry of a resource directory with the wanted id, or its first entry
// when any will do.
std::optional<uint32_t> DirectoryEntry(const Bytes& file, uint64_t directory,
                                       std::optional<uint32_t> wantedId) {
  // Named entries are counted at +12 and id entries at +14; both follow from +16 as 8-byte pairs
  // and are scanned as one run.
  auto named = file.U16(directory + 12), ids = file.U16(directory + 14);
  if (!named || !ids) return std::nullopt;
  const uint32_t count = uint32_t{*named} + *ids;
  for (uint32_t i = 0; i < count; ++i) {
    auto name = file.U32(directory + 16 + 8ull * i);
    auto target = file.U32(directory + 20 + 8ull * i);
    if (!name || !target) return std::nullopt;
    // With a wanted id, named entries never match; without one, the first entry is taken.
    if (!wantedId || (!(*name & kSubdirectoryBit) && *name == *wantedId)) return *target;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FileVersionText(const uint8_t* data, size_t size) {
  const Bytes file(data, size);
  auto image = ReadHeaders(file);
  if (!image || !image->resourceRva) return std::nullopt;
  auto root = FileOffset(file, *image, *image->resourceRva);
  if (!root) return std::nullopt;

  uint64_t node = *root;
  std::optional<uint32_t> wanted = kVersionResourceType;
  for (int level = 0; level < kDirectoryLevels; ++level) {
    auto target = DirectoryEntry(file, node, wanted);
    if (!target || !(*target & kSubdirectoryBit)) return std::nullopt;
    // Entry offsets are relative to the resource root, not to the current directory.
    node = *root + (*target & ~kSubdirectoryBit);
    wanted.reset();  // any name, any language
  }
  // `node` is now the language level's directory; its first entry is data.
  auto leaf = DirectoryEntry(file, node, std::nullopt);
  if (!leaf || (*leaf & kSubdirectoryBit)) return std::nullopt;
  // The data entry holds a virtual address, which is mapped through the sections again rather than
  // taken from the root.
  const uint64_t dataEntry = *root + *leaf;
  auto dataRva = file.U32(dataEntry), dataSize = file.U32(dataEntry + 4);
  if (!dataRva || !dataSize) return std::nullopt;
  auto start = FileOffset(file, *image, *dataRva);
  // The whole resource must lie within the bytes before it is scanned.
  if (!start || !file.Has(*start, *dataSize)) return std::nullopt;

  // VS_VERSIONINFO: its key "VS_VERSION_INFO" in UTF-16, then the fixed
  // information on the next 32-bit boundary, which starts with its signature.
  for (uint64_t at = *start; at + 52 <= *start + *dataSize; at += 4) {
    auto signature = file.U32(at);
    if (!signature || *signature != kFixedInfoSignature) continue;
    auto ms = file.U32(at + 8), ls = file.U32(at + 12);
    if (!ms || !ls) return std::nullopt;
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", *ms >> 16, *ms & 0xFFFF, *ls >> 16,
                  *ls & 0xFFFF);
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace catalogue
