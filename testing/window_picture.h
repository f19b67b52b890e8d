#pragma once
// Pictures of what the screen shows, for the tests and tools that keep them
// for people to look at: an area of a device context or a window's frame,
// saved as a 24-bit BMP or a PNG (picture_encoding.h). For tests and tools
// only; the shipped programs take no pictures.
#include <windows.h>

#include <optional>
#include <string>

#include "testing/picture_encoding.h"

namespace testing_support {

// `width` x `height` pixels of the device context from (x, y); nothing for an
// empty area or when GDI cannot copy it.
std::optional<Picture> CaptureArea(HDC source, int x, int y, int width, int height);

// What the screen shows of the window's frame rectangle; nothing for a
// window that is gone or has no area.
std::optional<Picture> CaptureWindow(HWND window);

// Write the file, replacing one that is there; false when it cannot be
// written, and then no part-written file is left behind.
bool SaveBmp(const Picture& picture, const std::string& path);
bool SavePng(const Picture& picture, const std::string& path);

// CaptureWindow, then SaveBmp or SavePng; false (and no file written) when
// the window cannot be pictured.
bool SaveWindowBmp(HWND window, const std::string& path);
bool SaveWindowPng(HWND window, const std::string& path);

}  // namespace testing_support
