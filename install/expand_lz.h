#pragma once
// The LZ library's expansion on handles we open ourselves. The library's
// own opening by name (LZOpenFileA, GetExpandedNameA, and the setup
// library's decompression under Wine) goes through OpenFile's path record
// of 128 characters, far below the longest work folder; CreateFileA takes
// every path the folder limit allows.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "win32/handles.h"

namespace install {

struct LzHeader {
  bool compressed = false;  // an SZDD file; anything else is copied as it is
  char missing = 0;         // the character the compressed name lost
  uint32_t length = 0;      // the expanded length the header announces
};

// The header at the start of an open file; the file is read from its start
// again afterwards. Nothing when the file cannot be read.
std::optional<LzHeader> ReadLzHeader(HANDLE file);

// The downloaded or copied file to expand, opened for reading (shared for
// reading only, so nothing changes it while it is read). A held download
// is handed over instead of opened again.
win32::FileHandle OpenExpansionSource(const std::string& path);

// The expanded file, created or emptied.
win32::FileHandle CreateExpansionTarget(const std::string& path);

// Expands `source` from its start into `target` with the LZ library (a
// plain file is copied). `source` stays the caller's and open. Returns
// LZCopy's result: the bytes written, or a negative LZERROR_ value with the
// system's code in `error` (a code of our choosing when the system gave none).
LONG LzCopyHandles(HANDLE source, HANDLE target, DWORD* error);

}  // namespace install
