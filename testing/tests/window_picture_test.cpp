// Pictures of the screen and the files made of them, read back by readers of
// the test's own: a BMP as Windows and image viewers lay it out, a PNG with
// every chunk's CRC and the zlib data's stored blocks and checksum checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "testing/picture_encoding.h"
#include "testing/scratch.h"
#include "testing/window_picture.h"
#include "win32/handles.h"

namespace {

using testing_support::Picture;

// The colours are 0xRRGGBB, the form Picture keeps its pixels in.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

// GDI keeps red in the low byte, so kRed, 0xFF0000, becomes RGB(255, 0, 0), the COLORREF 0x0000FF.
COLORREF ColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Two hex digits become one char, so the result compares directly with the std::string that
// PngBytes returns.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Reads `count` bytes little-endian, from the last one back to the first: bytes 36 00 00 00 give
// 54. With count 3, a BMP pixel's blue, green and red bytes come back as 0xRRGGBB.
uint32_t Little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A 24-bit bottom-up BMP as this library writes it; a failure for anything else.
std::optional<Picture> ReadBmp(const std::string& bytes) {
  // 54 bytes is the 14-byte file header plus the 40-byte info header; anything shorter cannot hold
  // both.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) {
    ADD_FAILURE() << "not a BMP file";
    return std::nullopt;
  }
  // The fields are read at fixed offsets: file size at 2, pixel offset at 10, info header size at
  // 14, width at 18, height at 22, planes at 26, bit count at 28 and compression at 30.
  EXPECT_EQ(Little(bytes, 2, 4), bytes.size()) << "file size in the header";
  EXPECT_EQ(Little(bytes, 10, 4), 54u) << "pixels right after the two headers";
  EXPECT_EQ(Little(bytes, 14, 4), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(Little(bytes, 26, 2), 1u) << "planes";
  EXPECT_EQ(Little(bytes, 28, 2), 24u) << "bits per pixel";
  EXPECT_EQ(Little(bytes, 30, 4), 0u) << "BI_RGB";
  Picture picture;
  picture.width = static_cast<int32_t>(Little(bytes, 18, 4));
  // Read as signed, so a top-down file (negative height) is refused below.
  picture.height = static_cast<int32_t>(Little(bytes, 22, 4));
  if (picture.width <= 0 || picture.height <= 0) {
    ADD_FAILURE() << "size " << picture.width << " x " << picture.height;
    return std::nullopt;
  }
  // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3) / 4 * 4 = 16.
  const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
  if (bytes.size() != 54 + stride * picture.height) {
    ADD_FAILURE() << "pixel bytes: " << bytes.size() - 54 << ", rows of " << stride;
    return std::nullopt;
  }
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int row = 0; row < picture.height; ++row) {
    const size_t at = 54 + stride * row;
    // With height 3, the file's rows 0, 1 and 2 fill picture rows 2, 1 and 0.
    const int y = picture.height - 1 - row;  // the bottom row comes first
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = Little(bytes, at + 3 * x, 3);
    // Every padding byte must be zero; a width of 4 gives 12-byte rows and no padding at all.
    for (size_t pad = picture.width * 3; pad < stride; ++pad)
      EXPECT_EQ(bytes[at + pad], '\0') << "padding of row " << row;
  }
  return picture;
}

// ReadPng's result: the picture, plus the number of stored blocks and the Adler-32 value found in
// the file, for the tests that check the zlib layout.
struct PngReading {
  Picture picture;
  int storedBlocks = 0;
  uint32_t adler = 0;
};

// An 8-bit RGB PNG whose zlib data is stored blocks; a failure for anything else.
std::optional<PngReading> ReadPng(const std::string& bytes) {
  if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
    ADD_FAILURE() << "not a PNG file";
    return std::nullopt;
  }
  PngReading reading;
  std::string zlib, header;
  std::vector<std::string> types;
  // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, hence 12 bytes
  // besides the body. The bounds are checked before any substr, so a bad length cannot read past
  // the file.
  for (size_t at = 8; at < bytes.size();) {
    if (at + 12 > bytes.size()) {
      ADD_FAILURE() << "cut chunk at " << at;
      return std::nullopt;
    }
    const uint32_t length = Big32(bytes, at);
    if (at + 12 + length > bytes.size()) {
      ADD_FAILURE() << "chunk longer than the file at " << at;
      return std::nullopt;
    }
    const std::string type = bytes.substr(at + 4, 4), body = bytes.substr(at + 8, length);
    // The CRC covers the type and the body but not the length field, and is complemented at the
    // end to match the stored value.
    const uint32_t crc = ~catalogue::Crc32UpdateBytewise(
        catalogue::kCrcInitial, reinterpret_cast<const unsigned char*>(bytes.data()) + at + 4, 4 + length);
    EXPECT_EQ(Big32(bytes, at + 8 + length), crc) << "CRC of " << type;
    types.push_back(type);
    if (type == "IHDR") header = body;
    if (type == "IDAT") zlib += body;
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // IHDR's body is always 13 bytes; 6 bytes are the 2-byte zlib header plus the 4-byte checksum.
  if (header.size() != 13 || zlib.size() < 6) {
    ADD_FAILURE() << "no header or no image data";
    return std::nullopt;
  }
  // After width and height come bit depth 8, colour type 2 (RGB), and compression, filter and
  // interlace methods of 0.
  EXPECT_EQ(header.substr(8), std::string("\x08\x02\x00\x00\x00", 5)) << "8-bit RGB, no interlace";
  Picture& picture = reading.picture;
  picture.width = static_cast<int>(Big32(header, 0));
  picture.height = static_cast<int>(Big32(header, 4));

  // 0x78 is deflate with a 32K window. The two header bytes, read as one big-endian number, must
  // be a multiple of 31.
  EXPECT_EQ(static_cast<unsigned char>(zlib[0]), 0x78u);
  EXPECT_EQ(((static_cast<unsigned char>(zlib[0]) << 8) | static_cast<unsigned char>(zlib[1])) % 31, 0)
      << "zlib header check bits";
  std::string rows;
  size_t at = 2;
  // Blocks follow one another until one has its final bit, the lowest bit of its first byte, set.
  for (bool last = false; !last;) {
    if (at + 5 > zlib.size()) {
      ADD_FAILURE() << "cut deflate block";
      return std::nullopt;
    }
    const auto flags = static_cast<unsigned char>(zlib[at]);
    last = (flags & 1) != 0;
    // The two type bits must be 00 (stored). This reader also expects the five bits after them,
    // which fill out the byte, to be zero.
    EXPECT_EQ(flags >> 1, 0) << "a stored block";
    // LEN and NLEN are little-endian 16-bit values, and NLEN is LEN's complement: LEN 14 needs
    // NLEN 0xFFF1.
    const uint32_t length = Little(zlib, at + 1, 2), check = Little(zlib, at + 3, 2);
    EXPECT_EQ(length ^ 0xFFFF, check) << "LEN and NLEN of block " << reading.storedBlocks;
    if (at + 5 + length > zlib.size()) {
      ADD_FAILURE() << "block longer than the data";
      return std::nullopt;
    }
    rows.append(zlib, at + 5, length);
    at += 5 + length;
    ++reading.storedBlocks;
  }
  EXPECT_EQ(at + 4, zlib.size()) << "the checksum ends the zlib data";
  reading.adler = Big32(zlib, at);
  // Adler-32 over the uncompressed rows: a starts at 1 and b at 0, both are kept modulo 65521, and
  // the result puts b in the high half and a in the low half.
  uint32_t a = 1, b = 0;
  for (unsigned char c : rows) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(reading.adler, (b << 16) | a) << "Adler-32 of the rows";

  // Each PNG row is one filter byte and 3 bytes per pixel, so width 2 gives 7. Width and height
  // come from the file, so they are checked before they size anything.
  const size_t rowSize = static_cast<size_t>(picture.width) * 3 + 1;
  if (picture.width <= 0 || picture.height <= 0 || rows.size() != rowSize * picture.height) {
    ADD_FAILURE() << "rows: " << rows.size() << " bytes for " << picture.width << " x " << picture.height;
    return std::nullopt;
  }
  for (int y = 0; y < picture.height; ++y) {
    const std::string row = rows.substr(rowSize * y, rowSize);
    EXPECT_EQ(row[0], '\0') << "filter of row " << y;
    // The R, G and B bytes after the filter byte build 0xRRGGBB.
    for (int x = 0; x < picture.width; ++x)
      picture.pixels.push_back(static_cast<uint32_t>(static_cast<unsigned char>(row[1 + 3 * x])) << 16 |
                               static_cast<uint32_t>(static_cast<unsigned char>(row[2 + 3 * x])) << 8 |
                               static_cast<unsigned char>(row[3 + 3 * x]));
  }
  return reading;
}

// A picture whose every pixel differs from its neighbours in each colour.
Picture Pattern(int width, int height) {
  // Red is x * 7 + y * 13, green x * 3 and blue y * 5 + x, each masked to a byte; at (1, 0) that
  // gives 0x070301.
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.pixels.push_back(((x * 7 + y * 13) & 0xFF) << 16 | ((x * 3) & 0xFF) << 8 | ((y * 5 + x) & 0xFF));
  return picture;
}

// ---- the files

TEST(PictureFiles, PngOfTwoByTwoIsTheKnownFile) {
  // Made by Python's zlib.compress(rows, 0) and zlib.crc32.
  const Picture picture{2, 2, {kRed, kGreen, kBlue, 0x123456}};
  // Two rows of 1 + 6 bytes, 14 bytes in all, fit in a single stored block.
  EXPECT_EQ(testing_support::PngBytes(picture),
            FromHex("89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73"
                    "00000019494441547801010e00f1ff00ff000000ff00000000ff1234561ae8039a"
                    "e50e42a40000000049454e44ae426082"));
}

TEST(PictureFiles, PngLargerThanOneStoredBlockReadsBack) {
  // 120 rows of 601 bytes: 72120 bytes, more than a stored block holds.
  const Picture picture = Pattern(200, 120);
  const auto reading = ReadPng(testing_support::PngBytes(picture));
  ASSERT_TRUE(reading);
  // A stored block holds at most 65535 bytes, so 72120 bytes need two.
  EXPECT_EQ(reading->storedBlocks, 2);
  EXPECT_EQ(reading->adler, 0xBE130D99u);  // Python's zlib.adler32 of the rows
  EXPECT_EQ(reading->picture.width, 200);
  EXPECT_EQ(reading->picture.height, 120);
  EXPECT_EQ(reading->picture.pixels, picture.pixels);
}

TEST(PictureFiles, BmpRowsComeBottomFirstInBlueGreenRedPaddedToFourBytes) {
  // Widths 1 to 5 give rows of 3, 6, 9, 12 and 15 bytes: padded by 1, 2, 3, 0 and 1.
  for (int width = 1; width <= 5; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    const Picture picture = Pattern(width, 3);
    const std::string bmp = testing_support::BmpBytes(picture);
    const size_t stride = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + 3 * stride);
    EXPECT_EQ(static_cast<int32_t>(Little(bmp, 22, 4)), 3) << "positive height: bottom row first";
    EXPECT_EQ(Little(bmp, 54, 3), picture.At(0, 2)) << "bottom left pixel first, blue byte first";
    EXPECT_EQ(static_cast<unsigned char>(bmp[54]), picture.At(0, 2) & 0xFF);
    EXPECT_EQ(Little(bmp, 54 + 2 * stride, 3), picture.At(0, 0)) << "top row last";
    const auto back = ReadBmp(bmp);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, width);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->pixels, picture.pixels);
  }
}

TEST(PictureFiles, PictureThatIsNotWholeGivesNoBytesAndNoFile) {
  struct Case {
    const char* name;
    Picture picture;
  };
  // The last case has a pixel for each place and is still expected to be refused, by its width
  // alone.
  const Case cases[] = {
      {"no width", {0, 3, {}}},
      {"no height", {3, 0, {}}},
      {"negative width", {-2, 3, std::vector<uint32_t>(6)}},
      {"a pixel short", {2, 2, {kRed, kRed, kRed}}},
      {"a pixel over", {2, 2, {kRed, kRed, kRed, kRed, kRed}}},
      {"wider than any screen", {40000, 1, std::vector<uint32_t>(40000)}},
  };
  testing_support::ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing_support::BmpBytes(c.picture), "");
    EXPECT_EQ(testing_support::PngBytes(c.picture), "");
    const std::string bmp = scratch.Path("refused.bmp"), png = scratch.Path("refused.png");
    EXPECT_FALSE(testing_support::SaveBmp(c.picture, bmp));
    EXPECT_FALSE(testing_support::SavePng(c.picture, png));
    // A refused picture leaves no file at all, not even an empty one.
    EXPECT_EQ(::GetFileAttributesA(bmp.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesA(png.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(PictureFiles, SaveIntoAMissingFolderFails) {
  testing_support::ScratchFolder scratch;
  const Picture picture = Pattern(4, 4);
  // Saving does not create folders. The same picture does save where the folder exists, and the
  // file holds exactly BmpBytes.
  EXPECT_FALSE(testing_support::SaveBmp(picture, scratch.Path("missing\\picture.bmp")));
  EXPECT_FALSE(testing_support::SavePng(picture, scratch.Path("missing\\picture.png")));
  EXPECT_TRUE(testing_support::SaveBmp(picture, scratch.Path("picture.bmp")));
  EXPECT_EQ(testing_support::ReadFileBytes(scratch.Path("picture.bmp")), testing_support::BmpBytes(picture));
}

// ---- pictures of a device context

// A 12 x 10 bitmap in a memory DC: red, green, blue and yellow quarters
// meeting at (6, 5).
class QuarteredBitmap {
 public:
  // CreateCompatibleDC(nullptr) makes a memory DC like the screen's, which needs a bitmap selected
  // into it before anything drawn shows.
  QuarteredBitmap() : memory_(::CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    // The positive height of 10 makes the DIB bottom-up in memory. FillRect still works in DC
    // coordinates with y 0 at the top, so the quarters land as named.
    info.bmiHeader = {sizeof info.bmiHeader, 12, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_.reset(::CreateDIBSection(memory_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // The DC's previous bitmap is kept so the destructor can put it back.
    previous_ = ::SelectObject(memory_.get(), bitmap_.get());
    // GdiFlush after the last fill makes sure the bitmap holds every fill before a capture reads
    // it.
    Fill({0, 0, 6, 5}, kRed);
    Fill({6, 0, 12, 5}, kGreen);
    Fill({0, 5, 6, 10}, kBlue);
    Fill({6, 5, 12, 10}, kYellow);
    ::GdiFlush();
  }
  // Selecting the previous bitmap back leaves the DIB unselected by the time the members are
  // released, in reverse order: the bitmap first, then the DC.
  ~QuarteredBitmap() { ::SelectObject(memory_.get(), previous_); }
  HDC dc() const { return memory_.get(); }

 private:
  void Fill(RECT area, uint32_t rgb) {
    win32::GdiObject brush(::CreateSolidBrush(ColorRef(rgb)));
    ::FillRect(memory_.get(), &area, static_cast<HBRUSH>(brush.get()));
  }
  win32::MemoryDc memory_;
  win32::GdiObject bitmap_;
  HGDIOBJ previous_ = nullptr;
};

TEST(CaptureArea, CopiesTheAreaFromItsCorner) {
  QuarteredBitmap source;
  // Picture pixel (x, y) is source pixel (x + 3, y + 2); the area covers source x 3 to 9 and y 2
  // to 7.
  const auto picture = testing_support::CaptureArea(source.dc(), 3, 2, 7, 6);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 7);
  EXPECT_EQ(picture->height, 6);
  ASSERT_EQ(picture->pixels.size(), 42u);
  // The quarters meet at (6, 5) of the source: (3, 3) of the picture.
  EXPECT_EQ(picture->At(0, 0), kRed);
  EXPECT_EQ(picture->At(2, 2), kRed);
  // (3, 2) is source (6, 4), the first green column. (2, 2) is source (5, 4), the last red one.
  EXPECT_EQ(picture->At(3, 2), kGreen);
  EXPECT_EQ(picture->At(6, 0), kGreen);
  EXPECT_EQ(picture->At(2, 3), kBlue);
  EXPECT_EQ(picture->At(0, 5), kBlue);
  EXPECT_EQ(picture->At(3, 3), kYellow);
  EXPECT_EQ(picture->At(6, 5), kYellow);
}

TEST(CaptureArea, RefusesAnEmptyAreaAndAMissingSource) {
  QuarteredBitmap source;
  struct Case {
    const char* name;
    HDC dc;
    int width, height;
  };
  const Case cases[] = {
      {"no width", source.dc(), 0, 4},       {"no height", source.dc(), 4, 0},
      {"negative width", source.dc(), -4, 4}, {"negative height", source.dc(), 4, -4},
      {"no device context", nullptr, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(testing_support::CaptureArea(c.dc, 0, 0, c.width, c.height));
  }
}

// ---- pictures of a window on the screen

LRESULT CALLBACK QuarteredWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return ::DefWindowProcA(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window, &paint);
  RECT client;
  ::GetClientRect(window, &client);
  // Halves by integer division: for 61 x 37 the split is at 30 and 18, so red covers x 0 to 29 and
  // y 0 to 17.
  const LONG midX = client.right / 2, midY = client.bottom / 2;
  const struct {
    RECT area;
    uint32_t rgb;
  } quarters[] = {{{0, 0, midX, midY}, kRed},
                  {{midX, 0, client.right, midY}, kGreen},
                  {{0, midY, midX, client.bottom}, kBlue},
                  {{midX, midY, client.right, client.bottom}, kYellow}};
  for (const auto& quarter : quarters) {
    win32::GdiObject brush(::CreateSolidBrush(ColorRef(quarter.rgb)));
    ::FillRect(dc, &quarter.area, static_cast<HBRUSH>(brush.get()));
  }
  ::EndPaint(window, &paint);
  return 0;
}

// Dispatches every queued message of this thread, sleeps 10 ms, and repeats until `milliseconds`
// have passed. The first round always runs, so Pump(0) still drains the queue once. Unsigned
// subtraction keeps the elapsed time right across a wraparound of GetTickCount.
void Pump(DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  do {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    ::Sleep(10);
  } while (::GetTickCount() - start < milliseconds);
}

// A borderless topmost window painted in red, green, blue and yellow quarters.
class QuarteredWindow {
 public:
  QuarteredWindow(int x, int y, int width, int height) {
    // The class is registered on the first window only, and its atom is kept for every later
    // window in the process.
    static const ATOM kClass = [] {
      WNDCLASSA type{};
      type.lpfnWndProc = &QuarteredWindowProcedure;
      type.hInstance = ::GetModuleHandleA(nullptr);
      type.lpszClassName = "QuarteredPictureTestWindow";
      return ::RegisterClassA(&type);
    }();
    // WS_EX_TOPMOST keeps ordinary windows from covering it on the screen, and WS_EX_TOOLWINDOW
    // keeps it off the taskbar. A borderless popup is exactly the size asked for.
    window_ = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, MAKEINTATOM(kClass), "",
                                WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
    // UpdateWindow sends WM_PAINT at once, rather than waiting for the message loop.
    if (window_) ::UpdateWindow(window_);
  }
  ~QuarteredWindow() {
    if (window_) ::DestroyWindow(window_);
  }
  QuarteredWindow(const QuarteredWindow&) = delete;
  QuarteredWindow& operator=(const QuarteredWindow&) = delete;
  HWND get() const { return window_; }

  // Lets the display show what was painted: true once the screen has the
  // top left quarter's red.
  bool Shown() const {
    // Up to 100 rounds of at least 20 ms each, so at least two seconds before giving up. Pixel (1,
    // 1) lies in the red quarter of any window at least 4 pixels each way.
    for (int tries = 0; tries < 100; ++tries) {
      Pump(20);
      const auto picture = testing_support::CaptureWindow(window_);
      if (picture && picture->At(1, 1) == kRed) return true;
    }
    return false;
  }

 private:
  HWND window_ = nullptr;
};

// The quarters of a 61 x 37 picture (the split at x 30 and y 18), at the
// outermost pixels of each, so that a picture shifted by one pixel either
// way fails.
void ExpectQuarters(const Picture& picture) {
  // A failed ASSERT returns from this helper only. These checks come before any At, so a picture
  // of the wrong size is never indexed.
  ASSERT_EQ(picture.width, 61);
  ASSERT_EQ(picture.height, 37);
  ASSERT_EQ(picture.pixels.size(), 61u * 37u);
  const struct {
    int x, y;
    uint32_t rgb;
  } points[] = {{0, 0, kRed},   {29, 17, kRed},  {30, 0, kGreen},   {60, 17, kGreen},
                {0, 18, kBlue}, {29, 36, kBlue}, {30, 18, kYellow}, {60, 36, kYellow}};
  for (const auto& point : points)
    EXPECT_EQ(picture.At(point.x, point.y), point.rgb) << "at " << point.x << "," << point.y;
}

TEST(WindowPicture, WindowOfKnownColoursInPictureBmpAndPng) {
  // An odd width leaves padding at the end of every BMP row.
  QuarteredWindow window(53, 41, 61, 37);
  ASSERT_TRUE(window.get());
  // A capture taken before the display shows the paint would hold whatever was there before, so
  // the test waits for the red first.
  ASSERT_TRUE(window.Shown()) << "the window's paint never reached the screen";
  RECT frame;
  ASSERT_TRUE(::GetWindowRect(window.get(), &frame));
  EXPECT_EQ(frame.right - frame.left, 61);
  EXPECT_EQ(frame.bottom - frame.top, 37);

  const auto picture = testing_support::CaptureWindow(window.get());
  ASSERT_TRUE(picture);
  ExpectQuarters(*picture);

  testing_support::ScratchFolder scratch;
  const std::string bmpPath = scratch.Path("window.bmp"), pngPath = scratch.Path("window.png");
  ASSERT_TRUE(testing_support::SaveWindowBmp(window.get(), bmpPath));
  ASSERT_TRUE(testing_support::SaveWindowPng(window.get(), pngPath));
  const auto bmp = ReadBmp(testing_support::ReadFileBytes(bmpPath));
  ASSERT_TRUE(bmp);
  ExpectQuarters(*bmp);
  const auto png = ReadPng(testing_support::ReadFileBytes(pngPath));
  ASSERT_TRUE(png);
  ExpectQuarters(png->picture);
  EXPECT_EQ(bmp->pixels, png->picture.pixels);
}

TEST(WindowPicture, WindowWithoutAreaOrGoneIsRefusedAndTheFileThereKept) {
  testing_support::ScratchFolder scratch;
  const std::string bmpPath = scratch.Path("kept.bmp"), pngPath = scratch.Path("kept.png");
  // These files must be unchanged after every refused save below, which the last two checks
  // confirm.
  ASSERT_TRUE(testing_support::WriteFileBytes(bmpPath, "an earlier picture"));
  ASSERT_TRUE(testing_support::WriteFileBytes(pngPath, "an earlier picture"));

  QuarteredWindow empty(20, 20, 0, 0);
  ASSERT_TRUE(empty.get());
  EXPECT_FALSE(testing_support::CaptureWindow(empty.get()));
  EXPECT_FALSE(testing_support::SaveWindowBmp(empty.get(), bmpPath));
  EXPECT_FALSE(testing_support::SaveWindowPng(empty.get(), pngPath));

  HWND gone = nullptr;
  {
    QuarteredWindow window(20, 20, 30, 30);
    // The handle outlives the window, which is destroyed at the end of the block, so the checks
    // below see a window that is gone.
    gone = window.get();
    ASSERT_TRUE(gone);
  }
  EXPECT_FALSE(testing_support::CaptureWindow(gone));
  EXPECT_FALSE(testing_support::SaveWindowBmp(gone, bmpPath));
  EXPECT_FALSE(testing_support::SaveWindowPng(nullptr, pngPath));

  EXPECT_EQ(testing_support::ReadFileBytes(bmpPath), "an earlier picture");
  EXPECT_EQ(testing_support::ReadFileBytes(pngPath), "an earlier picture");
}

}  // namespace
