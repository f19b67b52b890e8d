// The common controls' subclass helpers for the programs we ship. Windows XP's
// comctl32.dll (version 5.82) exports them by ordinal only; their names came
// with version 6, which a program gets only by asking for visual styles in its
// manifest. The import library binds them by name, so a program that uses
// them would not start on XP. Linked into each shipped program as an object
// file, these import slots win over the import library's and call the same
// functions through their ordinals, which every version since 5.8 keeps.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>

#include "win32/handles.h"
#include "win32/system_folder_load.h"

namespace {

using SetSubclass = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using RemoveSubclass = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using DefSubclass = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// The function at an ordinal of comctl32.dll, looked up once (several threads
// may look it up at once; they all find the same). The library stays loaded:
// the reference taken here is never given back.
template <typename Function, WORD kOrdinal>
Function CommonControlsFunction() {
  static std::atomic<Function> found{nullptr};
  Function function = found.load(std::memory_order_acquire);
  if (!function) {
    // The programs set the common controls up before any subclass, so the
    // library is loaded already (from the system folder, system_imports.cpp);
    // loading the system folder's is only the fall-back, never one found by
    // name beside the program.
    HMODULE library = ::GetModuleHandleA("comctl32.dll");
    if (!library) library = win32::LoadFromSystemFolder("comctl32.dll");
    function = win32::GetEntryPoint<Function>(library, MAKEINTRESOURCEA(kOrdinal));
    found.store(function, std::memory_order_release);
  }
  return function;
}

}  // namespace

// The headers declare these without dllimport, so calls come through the
// import library's jump stubs (the function names) as well as through its
// slots (the __imp__ names): both are defined here, or the import library's
// would be linked in beside them.
BOOL WINAPI SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  auto function = CommonControlsFunction<SetSubclass, 410>();
  return function ? function(window, procedure, id, data) : FALSE;
}

BOOL WINAPI RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  auto function = CommonControlsFunction<RemoveSubclass, 412>();
  return function ? function(window, procedure, id) : FALSE;
}

LRESULT WINAPI DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without the library no subclass can have been set and nothing calls this.
  auto function = CommonControlsFunction<DefSubclass, 413>();
  return function ? function(window, message, wParam, lParam)
                  : ::DefWindowProcA(window, message, wParam, lParam);
}

// The import slots (i686 stdcall names: __imp__ + _Name + @bytes of arguments).
extern "C" {
__attribute__((used)) SetSubclass setWindowSubclassSlot __asm__("__imp__SetWindowSubclass@16") =
    &SetWindowSubclass;
__attribute__((used)) RemoveSubclass removeWindowSubclassSlot __asm__(
    "__imp__RemoveWindowSubclass@12") = &RemoveWindowSubclass;
__attribute__((used)) DefSubclass defSubclassProcSlot __asm__("__imp__DefSubclassProc@16") =
    &DefSubclassProc;
}
