/*
 * Checks FileVersionText, which takes the raw bytes of an image and returns its fixed file version
 * as four dotted decimal numbers, or nullopt when it cannot follow the bytes to a version
 * resource. Each test builds an image with SamplePe, sometimes overwrites one 32-bit word with
 * Put32, and then compares the result.
 */
#include "catalogue/version_resource.h"

#include <gtest/gtest.h>

#include "sample_pe.h"

namespace {

using catalogue::FileVersionText;
using publisher_testing::SamplePe;

std::optional<std::string> VersionOf(const std::vector<uint8_t>& bytes) {
  return FileVersionText(bytes.data(), bytes.size());
}

TEST(FileVersionText, ReadsTheFixedFileVersion) {
  // Each 32-bit word splits into a high and a low 16-bit number: 0x00020001 gives 2 and 1, and
  // 0x00000007 gives 0 and 7, hence 2.1.0.7.
  EXPECT_EQ(VersionOf(SamplePe(0x00020001, 0x00000007)), "2.1.0.7");
  EXPECT_EQ(VersionOf(SamplePe(0xFFFF0000, 0x0000FFFF)), "65535.0.0.65535");
}

TEST(FileVersionText, NothingWithoutAVersionResource) {
  EXPECT_EQ(VersionOf(SamplePe(0x00020001, 7, /*RT_ICON*/ 3)), std::nullopt);
  std::vector<uint8_t> noResources = SamplePe(0x00020001, 7);
  publisher_testing::Put32(noResources, 64 + 24 + 96 + 16, 0);
  EXPECT_EQ(VersionOf(noResources), std::nullopt);
}

TEST(FileVersionText, NothingForFilesThatAreNoImage) {
  const std::vector<std::vector<uint8_t>> files = {
      {}, {'M'}, {'M', 'Z'}, std::vector<uint8_t>(4096, 0), std::vector<uint8_t>(100, 'M')};
  for (const auto& bytes : files) EXPECT_EQ(VersionOf(bytes), std::nullopt) << bytes.size();
}

// Every shorter copy of the image is damaged somewhere on the way to the
// version: none may be read past its end (the sanitizers would say).
TEST(FileVersionText, EveryTruncationGivesNothing) {
  const std::vector<uint8_t> whole = SamplePe(0x00010002, 0x00030004);
  ASSERT_EQ(VersionOf(whole), "1.2.3.4");
  // 512 + 88 + 56 is 656, so every prefix from 0 to 655 bytes long is tried.
  const size_t needed = 512 + 88 + 56;
  for (size_t size = 0; size < needed; ++size) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(size));
    EXPECT_EQ(VersionOf(part), std::nullopt) << size;
  }
}

TEST(FileVersionText, OffsetsPointingOutsideTheFileGiveNothing) {
  std::vector<uint8_t> bytes = SamplePe(1, 1);
  // 0x3C is where a DOS header keeps the offset of the PE header. A value near 4 GiB must be
  // refused rather than added to a pointer and followed.
  publisher_testing::Put32(bytes, 0x3C, 0xFFFFFFF0u);
  EXPECT_EQ(VersionOf(bytes), std::nullopt);
  bytes = SamplePe(1, 1);
  publisher_testing::Put32(bytes, 512 + 20, 0x80000000u | 0x7FFFFFF0u);  // subdirectory far away
  EXPECT_EQ(VersionOf(bytes), std::nullopt);
  bytes = SamplePe(1, 1);
  publisher_testing::Put32(bytes, 512 + 72 + 4, 0xFFFFFF00u);  // data larger than the file
  EXPECT_EQ(VersionOf(bytes), std::nullopt);
}

}  // namespace
