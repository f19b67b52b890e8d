#include "client/maker_keys.h"

#include <windows.h>

namespace client {
namespace {

BOOL CALLBACK AddKey(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  auto& keys = *reinterpret_cast<std::vector<std::vector<uint8_t>>*>(param);
  HRSRC found = ::FindResourceA(module, name, type);
  HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  const DWORD size = found ? ::SizeofResource(module, found) : 0;
  // A key that cannot be read stays in the list, empty: it verifies nothing,
  // and the program still counts as built with keys.
  if (!bytes) {
    keys.emplace_back();
  } else {
    const auto* first = static_cast<const uint8_t*>(bytes);
    keys.emplace_back(first, first + size);
  }
  return TRUE;
}

}  // namespace

std::vector<std::vector<uint8_t>> BuiltInMakerKeys() {
  std::vector<std::vector<uint8_t>> keys;
  ::EnumResourceNamesA(::GetModuleHandleA(nullptr), kMakerKeyResourceType, AddKey,
                       reinterpret_cast<LONG_PTR>(&keys));
  return keys;
}

catalogue::Publication AcceptedPublication() {
#if defined(QV_PRODUCT) && defined(QV_CHANNEL)
  return {QV_PRODUCT, QV_CHANNEL};
#else
  return {catalogue::kDefaultProduct, catalogue::kDefaultChannel};
#endif
}

}  // namespace client
