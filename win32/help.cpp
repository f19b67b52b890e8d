#include "win32/help.h"

#include <atomic>
#include <mutex>

namespace win32 {
namespace {

std::mutex helpFileLock;
std::string helpFile;
std::atomic<HelpFunction> helpFunction{&::WinHelpA};

bool Call(HWND window, UINT command, ULONG_PTR data) {
  std::string file = HelpFile();
  return helpFunction.load()(window, file.c_str(), command, data) != FALSE;
}

}  // namespace

void SetHelpFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(helpFileLock);
  helpFile = path;
}

std::string HelpFile() {
  std::lock_guard<std::mutex> hold(helpFileLock);
  return helpFile;
}

HelpFunction SetHelpFunction(HelpFunction function) {
  return helpFunction.exchange(function ? function : &::WinHelpA);
}

bool ShowHelpContents(HWND window) { return Call(window, HELP_CONTENTS, 0); }

bool ShowHelpTopic(HWND window, DWORD topic) { return Call(window, HELP_CONTEXT, topic); }

bool ShowControlHelp(const HELPINFO& info, const DWORD* helpMap) {
  return Call(static_cast<HWND>(info.hItemHandle), HELP_WM_HELP,
              reinterpret_cast<ULONG_PTR>(helpMap));
}

bool ShowContextMenuHelp(HWND control, const DWORD* helpMap) {
  return Call(control, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(helpMap));
}

}  // namespace win32
