#pragma once
// The file version a Windows program or library states in its version
// resource (VS_FIXEDFILEINFO), read from the file's bytes without Windows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace catalogue {

// "a.b.c.d" from the fixed file information of the first version resource,
// or nothing when the bytes are no PE image, have no version resource, or
// are cut short anywhere on the way to it. Never reads outside the bytes.
std::optional<std::string> FileVersionText(const uint8_t* bytes, size_t size);

}  // namespace catalogue
