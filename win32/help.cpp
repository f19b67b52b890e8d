/*
 * Routes each help request either to the HTML help pages or to a WinHelp-style function. The file
 * path and the page folder are globals under one mutex, and the function pointer is atomic. Each
 * Show call reads the page folder once. When it is set, it opens a page through
 * OpenPageUnelevated, turning a control id into a topic through the help map. Otherwise it passes
 * the help file and a WinHelp command to the current function.
 */
#include "win32/help.h"

#include <atomic>
#include <mutex>
#include <string>

#include "win32/page_opener.h"

namespace win32 {
namespace {

// Topic 0 selects the contents page, which has no topic suffix.
constexpr DWORD kContents = 0;
// All bits set: the result for a control that the map does not list.
constexpr DWORD kNoHelp = static_cast<DWORD>(-1);

std::mutex helpFileLock;
std::string helpFile;
std::string helpPages;
std::atomic<HelpFunction> helpFunction{&::WinHelpA};


std::string Pages() {
  std::lock_guard<std::mutex> hold(helpFileLock);
  return helpPages;
}

bool OpenPage(HWND window, const std::string& folder, DWORD topic) {
  // A control the map gives no help has none in the pages either.
  if (topic == kNoHelp) return false;
  return OpenPageUnelevated(window, HelpPage(folder, topic));
}

// The map holds (control, topic) pairs and ends at a pair of zeros; a null map gives kNoHelp.
// Example: {101,5, 102,7, 0,0} with control 102 gives 7, and with 103 gives kNoHelp.
DWORD TopicOf(int control, const DWORD* helpMap) {
  for (const DWORD* pair = helpMap; pair && (pair[0] || pair[1]); pair += 2)
    if (pair[0] == static_cast<DWORD>(control)) return pair[1];
  return kNoHelp;
}

bool Call(HWND window, UINT command, ULONG_PTR data) {
  // The name is copied under the lock, and the call is made without holding it.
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

void SetHelpPages(const std::string& folder) {
  std::lock_guard<std::mutex> hold(helpFileLock);
  helpPages = folder;
}

std::string HelpPage(const std::string& folder, DWORD topic) {
  // Example: folder "C:\h" and topic 12 give "C:\h\" + the fixed base name + "_12.htm"; topic 0
  // gives no "_12" part.
  std::string page = folder + "\\Torvane";
  if (topic != kContents) page += '_' + std::to_string(topic);  // GCC 12 -O2 misreads "_" + string
  return page + ".htm";
}

HelpFunction SetHelpFunction(HelpFunction function) {
  // A null argument puts WinHelpA back, so the stored pointer is never null.
  return helpFunction.exchange(function ? function : &::WinHelpA);
}

bool ShowHelpContents(HWND window) {
  std::string pages = Pages();
  if (!pages.empty()) return OpenPage(window, pages, kContents);
  return Call(window, HELP_CONTENTS, 0);
}

bool ShowHelpTopic(HWND window, DWORD topic) {
  std::string pages = Pages();
  if (!pages.empty()) return OpenPage(window, pages, topic);
  return Call(window, HELP_CONTEXT, topic);
}

bool ShowControlHelp(const HELPINFO& info, const DWORD* helpMap) {
  std::string pages = Pages();
  if (!pages.empty())
    return OpenPage(static_cast<HWND>(info.hItemHandle), pages, TopicOf(info.iCtrlId, helpMap));
  return Call(static_cast<HWND>(info.hItemHandle), HELP_WM_HELP,
              reinterpret_cast<ULONG_PTR>(helpMap));
}

bool ShowContextMenuHelp(HWND control, const DWORD* helpMap) {
  std::string pages = Pages();
  // The control id of the right-clicked window is what the map is searched by.
  if (!pages.empty()) return OpenPage(control, pages, TopicOf(::GetDlgCtrlID(control), helpMap));
  return Call(control, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(helpMap));
}

}  // namespace win32
