#include "testing/picture_encoding.h"

#include <algorithm>

#include "catalogue/crc32.h"

namespace testing_support {

namespace {

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutRgb(std::string& out, uint32_t pixel) {
  out += static_cast<char>((pixel >> 16) & 0xFF);
  out += static_cast<char>((pixel >> 8) & 0xFF);
  out += static_cast<char>(pixel & 0xFF);
}

// A PNG chunk: length, type, body, and the CRC of type and body.
void PutChunk(std::string& png, const char (&type)[5], const std::string& body) {
  PutBig32(png, static_cast<uint32_t>(body.size()));
  const size_t typed = png.size();
  png.append(type, 4);
  png += body;
  const uint32_t crc = catalogue::Crc32Update(
      catalogue::kCrcInitial, reinterpret_cast<const unsigned char*>(png.data()) + typed,
      png.size() - typed);
  PutBig32(png, ~crc);
}

uint32_t Adler32(const std::string& bytes) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// zlib data of stored deflate blocks, 65535 bytes at most each; the last
// block carries the final flag (an empty input is one empty final block).
std::string StoredZlib(const std::string& raw) {
  constexpr size_t kMaxBlock = 65535;
  std::string out = "\x78\x01";  // deflate, 32 KB window, no dictionary
  size_t at = 0;
  do {
    const size_t length = std::min(kMaxBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    PutLittle(out, static_cast<uint32_t>(length), 2);
    PutLittle(out, static_cast<uint32_t>(~length & 0xFFFF), 2);
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  PutBig32(out, Adler32(raw));
  return out;
}

}  // namespace

bool Picture::Whole() const {
  // Screens are far smaller than this; a larger size is a wrong one.
  constexpr int kMaxSide = 32767;
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
}

std::string BmpBytes(const Picture& picture) {
  if (!picture.Whole()) return {};
  constexpr uint32_t kHeadersSize = 14 + 40;
  const uint32_t stride = (static_cast<uint32_t>(picture.width) * 3 + 3) / 4 * 4;
  const uint32_t imageSize = stride * static_cast<uint32_t>(picture.height);
  std::string bmp = "BM";
  PutLittle(bmp, kHeadersSize + imageSize, 4);
  PutLittle(bmp, 0, 4);  // reserved
  PutLittle(bmp, kHeadersSize, 4);
  PutLittle(bmp, 40, 4);  // BITMAPINFOHEADER
  PutLittle(bmp, static_cast<uint32_t>(picture.width), 4);
  PutLittle(bmp, static_cast<uint32_t>(picture.height), 4);
  PutLittle(bmp, 1, 2);   // planes
  PutLittle(bmp, 24, 2);  // bits per pixel
  PutLittle(bmp, 0, 4);   // BI_RGB
  PutLittle(bmp, imageSize, 4);
  bmp.append(16, '\0');  // resolution and colour counts: none
  bmp.reserve(bmp.size() + imageSize);
  const std::string padding(stride - static_cast<uint32_t>(picture.width) * 3, '\0');
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) PutLittle(bmp, picture.At(x, y), 3);
    bmp += padding;
  }
  return bmp;
}

std::string PngBytes(const Picture& picture) {
  if (!picture.Whole()) return {};
  std::string header;
  PutBig32(header, static_cast<uint32_t>(picture.width));
  PutBig32(header, static_cast<uint32_t>(picture.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter, no interlace

  std::string rows;
  rows.reserve(static_cast<size_t>(picture.height) * (static_cast<size_t>(picture.width) * 3 + 1));
  for (int y = 0; y < picture.height; ++y) {
    rows += '\0';  // filter: none
    for (int x = 0; x < picture.width; ++x) PutRgb(rows, picture.At(x, y));
  }

  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(rows));
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace testing_support
