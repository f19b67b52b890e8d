// GetTickCount64 for the programs we ship. The thread library that GCC's
// posix thread model links in statically imports GetTickCount64 (Vista and
// later) for its timed waits, and an import the loader cannot find stops a
// program before it starts. Linked into each shipped program as an object
// file, this definition of the import slot wins over kernel32's import
// library: the program imports nothing newer than Windows XP and calls the
// system's function where there is one.
#include <windows.h>

#include <atomic>

#include "win32/handles.h"
#include "win32/tick_extender.h"

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// Constant-initialised: the slot may be used before any constructor runs.
win32::TickExtender extender;
std::atomic<TickCount64Function> systemFunction{nullptr};
std::atomic<bool> lookedUp{false};

ULONGLONG WINAPI TickCount64() {
  if (!lookedUp.load(std::memory_order_acquire)) {
    // Several threads may look it up at once; they all find the same.
    systemFunction.store(win32::GetEntryPoint<TickCount64Function>(
                             ::GetModuleHandleA("kernel32.dll"), "GetTickCount64"),
                         std::memory_order_relaxed);
    lookedUp.store(true, std::memory_order_release);
  }
  if (TickCount64Function system = systemFunction.load(std::memory_order_relaxed)) return system();
  return extender.Extend(::GetTickCount());
}

}  // namespace

// The import slot the thread library calls through (stdcall name decoration
// of i686: __imp__ + _GetTickCount64 + @0 bytes of arguments).
extern "C" {
__attribute__((used)) TickCount64Function tickCount64ImportSlot __asm__("__imp__GetTickCount64@0") =
    &TickCount64;
}
