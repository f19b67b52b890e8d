#include "install/expand_lz.h"

#include <lzexpand.h>

#include <cstring>

#include "win32/files.h"
#include "win32/held_files.h"

namespace install {

namespace {

HFILE AsHfile(HANDLE file) { return static_cast<HFILE>(reinterpret_cast<INT_PTR>(file)); }

bool Rewind(HANDLE file) {
  return ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// The system's code for a copy that failed with the LZ library's result.
DWORD CopyFailure(LONG result, DWORD lastError) {
  if (lastError != ERROR_SUCCESS) return lastError;
  switch (result) {
    case LZERROR_READ:
      return ERROR_READ_FAULT;
    case LZERROR_WRITE:
      return ERROR_WRITE_FAULT;
    case LZERROR_GLOBALLOC:
    case LZERROR_GLOBLOCK:
      return ERROR_NOT_ENOUGH_MEMORY;
    case LZERROR_BADVALUE:
    case LZERROR_UNKNOWNALG:
      return ERROR_INVALID_DATA;
    default:
      return ERROR_INVALID_HANDLE;
  }
}

}  // namespace

std::optional<LzHeader> ReadLzHeader(HANDLE file) {
  if (!Rewind(file)) return std::nullopt;
  unsigned char header[14];
  DWORD read = 0;
  const bool ok = ::ReadFile(file, header, sizeof header, &read, nullptr) != FALSE;
  if (!ok || !Rewind(file)) return std::nullopt;
  static const unsigned char kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  LzHeader result;
  if (read < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) return result;
  result.compressed = true;
  result.missing = static_cast<char>(header[9]);
  result.length = uint32_t{header[10]} | (uint32_t{header[11]} << 8) |
                  (uint32_t{header[12]} << 16) | (uint32_t{header[13]} << 24);
  return result;
}

win32::FileHandle OpenExpansionSource(const std::string& path) {
  win32::FileHandle held = win32::HeldDownloads().Take(path);
  if (held) return held;
  return win32::OpenFileRetrying(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

win32::FileHandle CreateExpansionTarget(const std::string& path) {
  return win32::OpenFileRetrying(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

LONG LzCopyHandles(HANDLE source, HANDLE target, DWORD* error) {
  *error = ERROR_SUCCESS;
  // The library closes what it reads from: it gets a handle of its own.
  HANDLE own = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    *error = ::GetLastError();
    return LZERROR_BADINHANDLE;
  }
  win32::FileHandle duplicate(own);
  // A try after a failed one starts from the beginning again.
  if (!Rewind(duplicate.get())) {
    *error = ::GetLastError();
    return LZERROR_READ;
  }
  ::SetLastError(ERROR_SUCCESS);
  const INT lz = ::LZInit(AsHfile(duplicate.get()));
  if (lz < 0) {
    *error = CopyFailure(lz, ::GetLastError());
    return lz;
  }
  // From here on the library closes the duplicate (for a plain file it hands
  // back the same handle).
  duplicate.release();
  win32::LzFile from(lz);
  ::SetLastError(ERROR_SUCCESS);
  const LONG copied = ::LZCopy(from.get(), AsHfile(target));
  if (copied < 0) *error = CopyFailure(copied, ::GetLastError());
  return copied;
}

}  // namespace install
