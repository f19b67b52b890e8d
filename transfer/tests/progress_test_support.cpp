#include "transfer/tests/progress_test_support.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "catalogue/crc32.h"
#include "resources/ids.h"
#include "testing/english_resources.h"
#include "testing/scratch.h"
#include "testing/windows.h"
#include "transfer/tests/progress_runner.h"
#include "win32/handles.h"
#include "win32/resources.h"

namespace transfer_testing {

namespace {

void Put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void Chunk(std::string& png, const char* kind, const std::string& body) {
  Put32(png, static_cast<uint32_t>(body.size()));
  std::string typed = std::string(kind, 4) + body;
  png += typed;
  uint32_t crc = catalogue::Crc32UpdateBytewise(
      catalogue::kCrcInitial, reinterpret_cast<const unsigned char*>(typed.data()), typed.size());
  Put32(png, ~crc);
}

// zlib data made of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  size_t at = 0;
  do {
    size_t n = raw.size() - at > 65535 ? 65535 : raw.size() - at;
    bool last = at + n == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out, (b << 16) | a);
  return out;
}

}  // namespace

void UseEnglishResources() {
  // Loaded once for the process; made the resource module again for each
  // suite, since a suite's end may have left another one.
  static const testing_support::EnglishResources resources;
  win32::SetResourceModule(resources.get());
}

HWND WaitForProcessDialog(int id, HWND except, DWORD timeoutMs) {
  return testing_support::WaitForProcessDialog(::GetCurrentProcessId(), id, except, 0, timeoutMs);
}

HWND WaitForProcessMessageBox(DWORD timeoutMs) { return WaitForProcessDialog(0xFFFF, nullptr, timeoutMs); }

HWND WaitForProgressDialog(DWORD timeoutMs) { return WaitForProcessDialog(1026, nullptr, timeoutMs); }

bool SaveWindowPng(HWND window, const std::string& path) {
  RECT rect;
  if (!::GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  win32::ScreenDc screen(::GetDC(nullptr));
  win32::MemoryDc memory(::CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win32::GdiObject bitmap(::CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return false;
  HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
  ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
  ::GdiFlush();
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  const auto* pixels = static_cast<const unsigned char*>(bits);
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
      raw += static_cast<char>(p[2]);
      raw += static_cast<char>(p[1]);
      raw += static_cast<char>(p[0]);
    }
  }
  ::SelectObject(memory.get(), old);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", StoredZlib(raw));
  Chunk(png, "IEND", "");
  return testing_support::WriteFileBytes(path, png);
}

std::string ScreenshotPath(const std::string& name) {
  const char* build = std::getenv("QV_BUILD");
  std::string folder = testing_support::WinePath(build ? build : ".") + "\\screenshots";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  folder += "\\progress";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name + ".png";
}

std::string ControlText(HWND dialog, int id) {
  char text[1024] = {};
  ::SendMessageA(::GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

int BarPosition(HWND dialog) {
  return static_cast<int>(::SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
}

int SettledBarPosition(HWND dialog) {
  int position = BarPosition(dialog);
  for (int waited = 0; waited < 2000; waited += 100) {
    ::Sleep(100);
    const int now = BarPosition(dialog);
    if (now == position) break;
    position = now;
  }
  return position;
}

void EndLeftoverWindows() {
  const std::vector<HWND> windows = testing_support::ProcessDialogs(::GetCurrentProcessId());
  const std::string confirmTitle = win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE);
  for (HWND window : windows) {
    char title[256] = {};
    ::GetWindowTextA(window, title, sizeof title);
    if (::GetDlgItem(window, IDC_PROGRESS_BAR) && ::GetDlgItem(window, IDC_PROGRESS_ANIMATION))
      ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    else if (confirmTitle == title)
      Click(window, IDOK);
    else
      ::PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace transfer_testing
