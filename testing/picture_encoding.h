#pragma once
// Picture files for people to look at: the pixels of a screen area as a
// 24-bit BMP or as a PNG. The bytes only; window_picture.h takes pictures
// and writes the files.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Picture {
  int width = 0;
  int height = 0;
  // 0xRRGGBB per pixel, `width` to a row, the top row first.
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // A positive size and one pixel for each place of it.
  bool Whole() const;
};

// Both give empty bytes for a picture that is not Whole().

// A 24-bit uncompressed BMP: file and info headers, then the rows bottom
// first as Windows keeps them (positive height), each padded to 4 bytes.
std::string BmpBytes(const Picture& picture);

// A PNG of 8-bit RGB without interlacing. The image data is zlib data of
// stored (uncompressed) blocks: a picture is written once and looked at,
// and a compressor is not worth its code here.
std::string PngBytes(const Picture& picture);

}  // namespace testing_support
