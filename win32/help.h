#pragma once
// Help calls of our dialogs. Every call goes through one function, WinHelpA
// unless a test puts its own in place, so that each call can be observed
// (Wine's WinHelpA drops the per-control form without a trace).
#include <windows.h>

#include <string>

namespace win32 {

// The help file every help call opens (the language folder's help file).
void SetHelpFile(const std::string& path);
std::string HelpFile();

using HelpFunction = BOOL(WINAPI*)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
// Puts another function in place of WinHelpA; returns the previous one.
HelpFunction SetHelpFunction(HelpFunction function);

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
