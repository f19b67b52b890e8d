/*
 * Takes pictures of the screen and writes them to files. CaptureArea copies an area of a device
 * context into a 32-bit top-down DIB section through a memory DC, then copies the pixels out with
 * the fourth byte cleared. CaptureWindow uses it on the screen DC with the window's frame
 * rectangle. The Save functions hand BmpBytes or PngBytes output to WriteWholeFile, and the
 * SaveWindow functions chain a capture to a save.
 */
#include "testing/window_picture.h"

#include "win32/handles.h"

namespace testing_support {

namespace {

// Empty bytes are a picture that could not be encoded: nothing is written.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  if (bytes.empty()) return false;
  // The inner block closes the file handle before DeleteFileA runs, since the file was opened
  // without sharing.
  bool written = false;
  {
    win32::FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD done = 0;
    // Comparing done with the size also counts a short write as failure, so it deletes the
    // part-written file.
    written = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
              done == bytes.size();
  }
  if (!written) ::DeleteFileA(path.c_str());
  return written;
}

}  // namespace

std::optional<Picture> CaptureArea(HDC source, int x, int y, int width, int height) {
  if (!source || width <= 0 || height <= 0) return std::nullopt;
  win32::MemoryDc memory(::CreateCompatibleDC(source));
  if (!memory) return std::nullopt;
  // 32 bits a pixel, top row first: each pixel is one 0x00RRGGBB value.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win32::GdiObject bitmap(::CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return std::nullopt;
  // Selecting the DIB section makes BitBlt draw into the memory that bits points at. The previous
  // object is put back at the end.
  HGDIOBJ previous = ::SelectObject(memory.get(), bitmap.get());
  const bool copied = ::BitBlt(memory.get(), 0, 0, width, height, source, x, y, SRCCOPY) != 0;
  ::GdiFlush();  // the copy may still be queued; the bits are read next
  std::optional<Picture> picture;
  if (copied) {
    picture.emplace();
    picture->width = width;
    picture->height = height;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The count is computed in size_t before the multiply; 800 x 600 gives 480000 values, one row
    // after another.
    picture->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    for (uint32_t& pixel : picture->pixels) pixel &= 0xFFFFFF;  // the fourth byte is not colour
  }
  ::SelectObject(memory.get(), previous);
  return picture;
}

std::optional<Picture> CaptureWindow(HWND window) {
  RECT frame{};
  if (!window || !::GetWindowRect(window, &frame)) return std::nullopt;
  win32::ScreenDc screen(::GetDC(nullptr));
  // The frame gives the size, for example left 100 and right 900 make a width of 800. An empty
  // frame gives width 0, which CaptureArea refuses.
  return CaptureArea(screen.get(), frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top);
}

bool SaveBmp(const Picture& picture, const std::string& path) {
  return WriteWholeFile(path, BmpBytes(picture));
}

bool SavePng(const Picture& picture, const std::string& path) {
  return WriteWholeFile(path, PngBytes(picture));
}

bool SaveWindowBmp(HWND window, const std::string& path) {
  const std::optional<Picture> picture = CaptureWindow(window);
  // When the capture fails, the && stops before SaveBmp runs, so no file is opened.
  return picture && SaveBmp(*picture, path);
}

bool SaveWindowPng(HWND window, const std::string& path) {
  const std::optional<Picture> picture = CaptureWindow(window);
  return picture && SavePng(*picture, path);
}

}  // namespace testing_support
