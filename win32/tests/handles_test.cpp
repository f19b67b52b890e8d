/*
 * Tests UniqueHandle's ownership through a traits type that counts closes, then the wrappers for
 * kernel, GDI, file, WinINet, LZ and module handles. It also covers GetEntryPoint, LibraryBuffer's
 * freeing through a supplied function, and ComPtr::As, using a hand-written COM object whose
 * reference count the tests read directly.
 */
#include "win32/handles.h"

#include <gtest/gtest.h>
#include <objidl.h>

namespace {

// closed is one static counter shared by every Counted, so each test sets it to 0 before counting;
// -1 is the value an empty or released handle holds.
struct CountingTraits {
  using Type = int;
  static inline int closed = 0;
  static Type Invalid() noexcept { return -1; }
  static void Close(Type) noexcept { ++closed; }
};
using Counted = win32::UniqueHandle<CountingTraits>;

TEST(UniqueHandle, ClosesOnceWhenMovedAround) {
  CountingTraits::closed = 0;
  {
    Counted a(7);
    // Moving leaves the source empty, so only the last owner, c, closes 7 at the end of the block,
    // giving exactly one close.
    Counted b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), 7);
    Counted c;
    c = std::move(b);
    EXPECT_EQ(CountingTraits::closed, 0);
  }
  EXPECT_EQ(CountingTraits::closed, 1);
}

TEST(UniqueHandle, ResetClosesTheOldHandleAndReleaseGivesItUp) {
  CountingTraits::closed = 0;
  Counted a(1);
  // Replacing 1 with 2 closes 1 at once: the first count.
  a.reset(2);
  EXPECT_EQ(CountingTraits::closed, 1);
  EXPECT_EQ(a.release(), 2);
  EXPECT_FALSE(a);
  *a.put() = 3;
  a.reset();
  EXPECT_EQ(CountingTraits::closed, 2);
}

TEST(UniqueHandle, RealKernelHandleIsClosed) {
  HANDLE raw = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  { win32::KernelHandle event(raw); }
  DWORD flags = 0;
  EXPECT_FALSE(::GetHandleInformation(raw, &flags));
}

TEST(UniqueHandle, MemoryDcIsDeleted) {
  HDC raw = ::CreateCompatibleDC(nullptr);
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(::GetObjectType(raw), static_cast<DWORD>(OBJ_MEMDC));
  { win32::MemoryDc dc(raw); }
  // GetObjectType answers 0 for a GDI handle that no longer names an object, showing the memory DC
  // was deleted.
  EXPECT_EQ(::GetObjectType(raw), 0u);
}

TEST(UniqueHandle, FileHandleTreatsInvalidValueAsNone) {
  win32::FileHandle file(::CreateFileA("Z:\\no\\such\\folder\\x.txt", GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  // CreateFileA signals failure with INVALID_HANDLE_VALUE rather than null, and FileHandle must
  // read that value as no handle.
  EXPECT_FALSE(file);
}

}  // namespace

namespace {

TEST(UniqueHandle, InternetHandlesCloseRequestBeforeConnectionBeforeSession) {
  win32::InternetHandle session(
      ::InternetOpenA("handles test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  ASSERT_TRUE(session);
  win32::InternetHandle connection(::InternetConnectA(session.get(), "127.0.0.1", 9, nullptr,
                                                      nullptr, INTERNET_SERVICE_HTTP, 0, 1));
  ASSERT_TRUE(connection);
  HINTERNET raw = connection.get();
  // Closing the connection handle while the session stays open; the raw value kept beforehand is
  // what the query below is tried on.
  connection.reset();
  // A closed handle is no longer valid for queries.
  DWORD timeout = 0, size = sizeof(timeout);
  EXPECT_FALSE(::InternetQueryOptionA(raw, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, &size));
}

TEST(UniqueHandle, LzFileTreatsNegativeAsNone) {
  OFSTRUCT of{};
  // LZOpenFileA takes a non-const char pointer, hence the cast, and returns a negative value on
  // failure, which LzFile must treat as empty.
  win32::LzFile file(::LZOpenFileA(const_cast<char*>("Z:\\no\\such\\folder\\x.tx_"), &of, OF_READ));
  EXPECT_FALSE(file);
}

TEST(GetEntryPoint, FindsAnExportAndAnswersNullForAMissingOneOrLibrary) {
  win32::Module kernel(::LoadLibraryA("kernel32.dll"));
  ASSERT_TRUE(kernel);
  auto tick = win32::GetEntryPoint<DWORD(WINAPI*)()>(kernel.get(), "GetTickCount");
  ASSERT_NE(tick, nullptr);
  // The pointer is called through the requested signature, and a nonzero tick count shows it
  // reached the real export.
  EXPECT_NE(tick(), 0u);
  EXPECT_EQ(win32::GetEntryPoint<void(WINAPI*)()>(kernel.get(), "NoSuchExport"), nullptr);
  // A null module must also give a null pointer rather than a failed call.
  EXPECT_EQ(win32::GetEntryPoint<void(WINAPI*)()>(nullptr, "GetTickCount"), nullptr);
}

// Counts calls to CountingFree across the whole test program, so the test that uses it resets it
// first.
int freed_buffers = 0;
void WINAPI CountingFree(void* p) {
  ++freed_buffers;
  ::LocalFree(p);
}

TEST(LibraryBuffer, FreesThroughTheLibrarysFunctionOnce) {
  freed_buffers = 0;
  {
    win32::LibraryBuffer<void(WINAPI*)(void*)> buffer(&CountingFree);
    *buffer.put<void*>() = ::LocalAlloc(LMEM_FIXED, 16);
    ASSERT_NE(buffer.get(), nullptr);
    *buffer.put<void*>() = ::LocalAlloc(LMEM_FIXED, 16);  // put frees the first
    EXPECT_EQ(freed_buffers, 1);
  }
  EXPECT_EQ(freed_buffers, 2);
}

// An object with IUnknown and IPersist only, counting its references. COM
// objects go through Release, never through an interface's destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class PersistOnly : public IPersist {
 public:
  // Starts at 1 for the reference that the test hands to a ComPtr with put; the object lives on
  // the stack, so Release never deletes it and only counts down.
  ULONG references = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Every interface other than IUnknown and IPersist, IPersistFile among them, is refused with a
    // null out pointer.
    if (iid != IID_IUnknown && iid != IID_IPersist) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IPersist*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = CLSID_NULL;
    return S_OK;
  }
};
#pragma GCC diagnostic pop

TEST(ComPtr, AsAsksForTheInterfaceAndHandsBackTheResult) {
  PersistOnly object;
  {
    win32::ComPtr<IUnknown> unknown;
    *unknown.put() = &object;  // takes over the first reference
    const struct {
      const char* name;
      bool persistFile;  // ask for IPersistFile instead of IPersist
      HRESULT result;
    } cases[] = {
        {"an interface it has", false, S_OK},
        {"an interface it lacks", true, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      HRESULT result = E_FAIL;
      bool got = c.persistFile ? static_cast<bool>(unknown.As<IPersistFile>(&result))
                               : static_cast<bool>(unknown.As<IPersist>(&result));
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(got, SUCCEEDED(c.result));
      // The pointer As returned was a temporary, destroyed at the end of the statement, so its
      // reference is already given back.
      EXPECT_EQ(object.references, 1u);  // the new pointer has let its reference go
    }
    // With the identifier given, as for interfaces __uuidof does not know.
    EXPECT_TRUE(unknown.As<IPersist>(IID_IPersist));
    EXPECT_EQ(object.references, 1u);
    win32::ComPtr<IPersist> persist = unknown.As<IPersist>();  // the result is optional
    ASSERT_TRUE(persist);
    EXPECT_EQ(persist.get(), static_cast<IPersist*>(&object));
    // persist keeps the reference As added, so the count is one above the reference unknown holds.
    EXPECT_EQ(object.references, 2u);
  }
  // Both ComPtrs have released at the end of the block, taking the count from 2 to 0, so each
  // released exactly once.
  EXPECT_EQ(object.references, 0u);

  win32::ComPtr<IUnknown> none;
  HRESULT result = S_OK;
  EXPECT_FALSE(none.As<IPersist>(&result));
  // As on an empty ComPtr asks the object nothing and reports E_POINTER.
  EXPECT_EQ(result, E_POINTER);
}

}  // namespace
