/*
 * Walks the running executable's import descriptors and points each address slot of the named
 * function at a replacement. It keeps those slots and the address they held, so the destructor can
 * write it back.
 */
#include "testing/import_patch.h"

#include <cstring>

namespace testing_support {
namespace {

// Import address pages may be read-only after loading, so each write opens the page for writing
// and then restores its old protection.
void WriteSlot(const void** slot, const void* value) {
  DWORD previous = 0;
  ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous);
  *slot = value;
  ::VirtualProtect(slot, sizeof *slot, previous, &previous);
}

}  // namespace

ImportPatch::ImportPatch(const char* library, const char* function, const void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // An executable without an import directory is left untouched, and Ok() reports false.
  if (!directory.VirtualAddress) return;
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name; ++import) {
    if (::lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), library) != 0) continue;
    // The names stay in the lookup table; the loader wrote the addresses
    // into the other.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++addresses) {
      // Imports by ordinal carry no name to compare, so they never match.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      // The library name was compared without case; the function name must match exactly.
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      auto** slot = reinterpret_cast<const void**>(&addresses->u1.Function);
      // Every recorded slot is restored to this address, and the replacement calls it through
      // Original().
      original_ = *slot;
      slots_.push_back(slot);
      WriteSlot(slot, replacement);
    }
  }
}

ImportPatch::~ImportPatch() {
  for (const void** slot : slots_) WriteSlot(slot, original_);
}

}  // namespace testing_support
