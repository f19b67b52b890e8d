#pragma once
// Owning wrappers for Windows handles: one template, one alias per kind.
// Non-copyable, movable; get/release/reset and an out-parameter accessor.
#include <windows.h>
#include <lzexpand.h>
#include <wininet.h>
#include <wincrypt.h>

#include <utility>

namespace win32 {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Type h) noexcept : handle_(h) {}
  ~UniqueHandle() { reset(); }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Type get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

  Type release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  void reset(Type h = Traits::Invalid()) noexcept {
    Type old = std::exchange(handle_, h);
    if (old != Traits::Invalid()) Traits::Close(old);
  }
  // For APIs that return the handle through a pointer; closes any held handle first.
  Type* put() noexcept {
    reset();
    return &handle_;
  }

 private:
  Type handle_ = Traits::Invalid();
};

struct KernelHandleTraits {  // processes, threads, events, mutexes: null is "none"
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFileA: INVALID_HANDLE_VALUE is "none"
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::FindClose(h); }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::RegCloseKey(h); }
};
struct ModuleTraits {
  using Type = HMODULE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::FreeLibrary(h); }
};
struct LocalMemTraits {
  using Type = HLOCAL;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::LocalFree(h); }
};

// Internet handles (session, connection, request). Declare them in the order
// session, connection, request so that destruction closes request first.
struct InternetTraits {
  using Type = HINTERNET;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::InternetCloseHandle(h); }
};
struct ServiceHandleTraits {  // OpenSCManagerA, OpenServiceA
  using Type = SC_HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::CloseServiceHandle(h); }
};
struct GdiObjectTraits {  // bitmaps, fonts, brushes, pens
  using Type = HGDIOBJ;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DeleteObject(h); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
  using Type = HDC;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::DeleteDC(h); }
};
struct ScreenDcTraits {  // GetDC(nullptr): the whole screen's device context
  using Type = HDC;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::ReleaseDC(nullptr, h); }
};
struct CoTaskMemTraits {  // memory the shell hands back (SHBrowseForFolderA's id list, ...)
  using Type = void*;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type p) noexcept { ::CoTaskMemFree(p); }
};
struct LzFileTraits {  // LZOpenFileA: negative values are errors
  using Type = INT;
  static Type Invalid() noexcept { return -1; }
  static void Close(Type h) noexcept { ::LZClose(h); }
};

// CryptoAPI: a provider context, a key and a hash object. All three are
// ULONG_PTR values, so each kind has its own traits to keep them apart.
struct CryptProviderTraits {
  using Type = HCRYPTPROV;
  static Type Invalid() noexcept { return 0; }
  static void Close(Type h) noexcept { ::CryptReleaseContext(h, 0); }
};
struct CryptKeyTraits {
  using Type = HCRYPTKEY;
  static Type Invalid() noexcept { return 0; }
  static void Close(Type h) noexcept { ::CryptDestroyKey(h); }
};
struct CryptHashTraits {
  using Type = HCRYPTHASH;
  static Type Invalid() noexcept { return 0; }
  static void Close(Type h) noexcept { ::CryptDestroyHash(h); }
};

using KernelHandle = UniqueHandle<KernelHandleTraits>;
using FileHandle = UniqueHandle<FileHandleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;
using Module = UniqueHandle<ModuleTraits>;
using LocalMem = UniqueHandle<LocalMemTraits>;
using InternetHandle = UniqueHandle<InternetTraits>;
using ServiceHandle = UniqueHandle<ServiceHandleTraits>;
using GdiObject = UniqueHandle<GdiObjectTraits>;
using MemoryDc = UniqueHandle<MemoryDcTraits>;
using ScreenDc = UniqueHandle<ScreenDcTraits>;
using CoTaskMem = UniqueHandle<CoTaskMemTraits>;
using LzFile = UniqueHandle<LzFileTraits>;
using CryptProvider = UniqueHandle<CryptProviderTraits>;
using CryptKey = UniqueHandle<CryptKeyTraits>;
using CryptHash = UniqueHandle<CryptHashTraits>;

// Memory that a library loaded by name hands back, freed through that
// library's own release function (NetApiBufferFree, ...). The function must
// outlive the buffer: keep the library's Module declared before this.
template <typename Free>
class LibraryBuffer {
 public:
  LibraryBuffer() noexcept = default;
  explicit LibraryBuffer(Free free) noexcept : free_(free) {}
  ~LibraryBuffer() { reset(); }
  LibraryBuffer(const LibraryBuffer&) = delete;
  LibraryBuffer& operator=(const LibraryBuffer&) = delete;

  void* get() const noexcept { return p_; }
  template <typename T>
  T* as() const noexcept { return static_cast<T*>(p_); }
  void reset() noexcept {
    if (p_ && free_) free_(std::exchange(p_, nullptr));
  }
  // Out-parameter accessor for the library call (LPBYTE* or void**).
  template <typename Out>
  Out* put() noexcept {
    reset();
    return reinterpret_cast<Out*>(&p_);
  }

 private:
  Free free_ = nullptr;
  void* p_ = nullptr;
};

// Typed lookup of an entry point of a library loaded by name:
//   auto add = win32::GetEntryPoint<NET_API_STATUS(WINAPI*)(LPCWSTR, LPBYTE, LPDWORD)>(lib, "NetScheduleJobAdd");
// Null when the library is not loaded or lacks the export.
template <typename Function>
Function GetEntryPoint(HMODULE library, const char* name) noexcept {
  if (!library) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// A COM interface pointer that releases its reference.
template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T** put() noexcept {
    reset();
    return &p_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

  // The same object through interface Q (QueryInterface): empty when the
  // object has no such interface or there is no object (E_POINTER). The
  // call's result goes to *result when the caller wants to report it.
  template <typename Q>
  ComPtr<Q> As(HRESULT* result = nullptr) const noexcept {
    return As<Q>(__uuidof(Q), result);
  }
  // The same with the interface's identifier given: some system headers
  // (mstask.h) declare interfaces without one for __uuidof.
  template <typename Q>
  ComPtr<Q> As(REFIID iid, HRESULT* result = nullptr) const noexcept {
    ComPtr<Q> other;
    HRESULT hr = p_ ? p_->QueryInterface(iid, other.put_void()) : E_POINTER;
    if (FAILED(hr)) other.reset();
    if (result) *result = hr;
    return other;
  }

 private:
  T* p_ = nullptr;
};

// CoInitialize / CoUninitialize around one use of a component library.
class ComScope {
 public:
  ComScope() noexcept : hr_(::CoInitialize(nullptr)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  HRESULT result() const noexcept { return hr_; }
  bool ok() const noexcept { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

}  // namespace win32
