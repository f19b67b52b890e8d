#include "win32/handles.h"

#include <gtest/gtest.h>

namespace {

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

TEST(UniqueHandle, FileHandleTreatsInvalidValueAsNone) {
  win32::FileHandle file(::CreateFileA("Z:\\no\\such\\folder\\x.txt", GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);
}

}  // namespace
