#pragma once
// Help calls of our dialogs. Every call goes through one function, WinHelpA
// unless a test puts its own in place, so that each call can be observed
// (Wine's WinHelpA drops the per-control form without a trace). Where
// Windows no longer has WinHelp (Vista and later) the same calls open the
// help's HTML pages instead, unelevated (win32/page_opener.h).
#include <windows.h>

#include <string>

namespace win32 {

// The help file every help call opens (the language folder's help file).
void SetHelpFile(const std::string& path);
std::string HelpFile();

using HelpFunction = BOOL(WINAPI*)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
// Puts another function in place of WinHelpA; returns the previous one.
HelpFunction SetHelpFunction(HelpFunction function);

// The folder of the HTML help pages: Torvane.htm (the contents) and
// Torvane_<topic>.htm for each topic. Set only where WinHelp is gone; the
// empty text (the default) keeps WinHelp.
void SetHelpPages(const std::string& folder);
// The page a help call opens: the contents page, or the topic's page.
std::string HelpPage(const std::string& folder, DWORD topic);

// The contents of the help file (HELP_CONTENTS).
bool ShowHelpContents(HWND window);
// One fixed topic (HELP_CONTEXT with the topic number).
bool ShowHelpTopic(HWND window, DWORD topic);
// Help for the control a WM_HELP names (HELP_WM_HELP), with a help map of
// control and topic pairs ended by two zeros.
bool ShowControlHelp(const HELPINFO& info, const DWORD* helpMap);
// Help for the control under a right click (HELP_CONTEXTMENU), same map.
bool ShowContextMenuHelp(HWND control, const DWORD* helpMap);

}  // namespace win32
