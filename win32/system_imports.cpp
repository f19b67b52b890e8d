// The system libraries that are not the system's known libraries (wininet,
// crypt32, comctl32, lz32), for the programs we ship. They run elevated, and the
// loader looks for an imported library of that kind first in the program's
// own folder, before any of our code runs: whatever a user put beside the
// program would load into it. So the programs import none of them. Linked
// into each shipped program as an object file, these import slots win over
// the import libraries' and call the same functions in the library of the
// system folder, loaded by its full path at the first call.
#include <windows.h>
#include <commctrl.h>
#include <wincrypt.h>
#include <wininet.h>
#include <lzexpand.h>

#include <atomic>
#include <type_traits>

#include "win32/system_folder_load.h"

namespace {

// One imported function: where it lives and, once looked up, its address.
// The library stays loaded for the life of the process.
struct SystemImport {
  const char* library;
  const char* name;
  long failure;  // what a number-valued function gives without its library
  std::atomic<FARPROC> found;
};

FARPROC Resolve(SystemImport& import) {
  FARPROC function = import.found.load(std::memory_order_acquire);
  if (function) return function;
  // Several threads may get here at once: each load takes a reference and
  // finds the same library, and all store the same address.
  HMODULE library = ::GetModuleHandleA(import.library);
  if (!library) library = win32::LoadFromSystemFolder(import.library);
  if (!library) return nullptr;
  function = ::GetProcAddress(library, import.name);
  if (function) import.found.store(function, std::memory_order_release);
  return function;
}

template <typename Function>
struct Forward;

template <typename Result, typename... Arguments>
struct Forward<Result(WINAPI*)(Arguments...)> {
  // Without the library every function fails as it would on its own
  // failure (null, FALSE, an LZ error), with the loader's reason as last
  // error.
  template <SystemImport& import>
  static Result WINAPI Call(Arguments... arguments) {
    auto function = reinterpret_cast<Result(WINAPI*)(Arguments...)>(
        reinterpret_cast<void*>(Resolve(import)));
    if (!function) {
      if constexpr (std::is_void_v<Result>)
        return;
      else if constexpr (std::is_integral_v<Result>)
        return static_cast<Result>(import.failure);
      else
        return Result();
    }
    return function(arguments...);
  }
};

#define QV_SYSTEM_IMPORT(library, name, failure) \
  SystemImport name##Import{library, #name, failure, {}};
#define QV_SYSTEM_SLOT(name, bytes)                                                     \
  __attribute__((used)) decltype(&::name) name##Slot __asm__("__imp__" #name "@" #bytes) = \
      &Forward<decltype(&::name)>::Call<name##Import>;

// What the programs call, with its import slot's name (i686 stdcall names:
// __imp__ + _Name + @bytes of arguments). A function added to the programs
// that is missing here fails to link beside these slots, or brings its
// library back into the import table, which the test shipped_imports sees.
#define QV_SYSTEM_IMPORTS(X)                                       \
  X("wininet.dll", HttpAddRequestHeadersA, 16, FALSE)                \
  X("wininet.dll", HttpOpenRequestA, 32, 0)                          \
  X("wininet.dll", HttpQueryInfoA, 20, FALSE)                        \
  X("wininet.dll", HttpSendRequestA, 20, FALSE)                      \
  X("wininet.dll", InternetCloseHandle, 4, FALSE)                    \
  X("wininet.dll", InternetConnectA, 32, 0)                          \
  X("wininet.dll", InternetOpenA, 20, 0)                             \
  X("wininet.dll", InternetQueryOptionA, 16, FALSE)                  \
  X("wininet.dll", InternetReadFile, 16, FALSE)                      \
  X("wininet.dll", InternetSetOptionA, 16, FALSE)                    \
  X("wininet.dll", InternetSetStatusCallbackA, 8, 0)                 \
  X("crypt32.dll", CertAddEncodedCertificateToStore, 24, FALSE)      \
  X("crypt32.dll", CertCloseStore, 8, FALSE)                         \
  X("crypt32.dll", CertOpenStore, 20, 0)                             \
  X("comctl32.dll", InitCommonControlsEx, 4, FALSE)

// The expansion library's header declares its functions without dllimport:
// calls come through the import library's jump stubs (the function names)
// as well, so those are defined here too, or the import library's would be
// linked in beside the slots.
#define QV_PLAIN_IMPORTS(X)                                          \
  X("lz32.dll", LZInit, 4, LZERROR_BADINHANDLE)                      \
  X("lz32.dll", LZCopy, 8, LZERROR_BADINHANDLE)                      \
  X("lz32.dll", LZClose, 4, 0)

#define QV_IMPORT_ENTRY(library, name, bytes, failure) QV_SYSTEM_IMPORT(library, name, failure)
QV_SYSTEM_IMPORTS(QV_IMPORT_ENTRY)
QV_PLAIN_IMPORTS(QV_IMPORT_ENTRY)

}  // namespace

INT WINAPI LZInit(INT file) { return Forward<decltype(&::LZInit)>::Call<LZInitImport>(file); }
LONG WINAPI LZCopy(INT source, INT target) {
  return Forward<decltype(&::LZCopy)>::Call<LZCopyImport>(source, target);
}
VOID WINAPI LZClose(INT file) { Forward<decltype(&::LZClose)>::Call<LZCloseImport>(file); }

extern "C" {
#define QV_IMPORT_SLOT(library, name, bytes, failure) QV_SYSTEM_SLOT(name, bytes)
QV_SYSTEM_IMPORTS(QV_IMPORT_SLOT)
#define QV_PLAIN_SLOT(library, name, bytes, failure) \
  __attribute__((used)) decltype(&::name) name##Slot __asm__("__imp__" #name "@" #bytes) = &::name;
QV_PLAIN_IMPORTS(QV_PLAIN_SLOT)
}
