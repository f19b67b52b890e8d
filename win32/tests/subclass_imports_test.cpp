// The subclass helpers as shipped programs call them: through the import
// slots of win32/subclass_imports.cpp, which this test program links the way
// qv_shipped_program does, and so through comctl32's ordinals.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

namespace {

constexpr UINT kAsk = WM_APP + 7;

LRESULT CALLBACK Original(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAsk) return 1;  // the window's own answer
  return ::DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR data) {
  // Answers with its data for kAsk when wParam asks it to; else passes on.
  if (message == kAsk && wParam == 1) return static_cast<LRESULT>(data);
  return ::DefSubclassProc(window, message, wParam, lParam);
}

bool PointsIntoThisProgram(const void* function) {
  HMODULE owner = nullptr;
  return ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(function), &owner) &&
         owner == ::GetModuleHandleA(nullptr);
}

class SubclassImports : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Original;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QvSubclassImportsTest";
    ::RegisterClassA(&windowClass);
    window_ = ::CreateWindowA("QvSubclassImportsTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    ASSERT_TRUE(window_);
  }
  void TearDown() override { ::DestroyWindow(window_); }
  HWND window_ = nullptr;
};

TEST_F(SubclassImports, SlotsAreThisProgramsOwn) {
  // Taking the functions' addresses reads the import slots.
  EXPECT_TRUE(PointsIntoThisProgram(reinterpret_cast<const void*>(&::SetWindowSubclass)));
  EXPECT_TRUE(PointsIntoThisProgram(reinterpret_cast<const void*>(&::RemoveWindowSubclass)));
  EXPECT_TRUE(PointsIntoThisProgram(reinterpret_cast<const void*>(&::DefSubclassProc)));
}

TEST_F(SubclassImports, SubclassAnswersPassesOnAndGoesAway) {
  ASSERT_TRUE(::SetWindowSubclass(window_, &Subclass, 1, 42));
  EXPECT_EQ(::SendMessageA(window_, kAsk, 1, 0), 42);  // the subclass answers
  EXPECT_EQ(::SendMessageA(window_, kAsk, 0, 0), 1);   // DefSubclassProc reaches the window
  ASSERT_TRUE(::SetWindowSubclass(window_, &Subclass, 1, 43));  // same pair: new data
  EXPECT_EQ(::SendMessageA(window_, kAsk, 1, 0), 43);
  ASSERT_TRUE(::RemoveWindowSubclass(window_, &Subclass, 1));
  EXPECT_EQ(::SendMessageA(window_, kAsk, 1, 0), 1);  // the window's own answer again
  EXPECT_FALSE(::RemoveWindowSubclass(window_, &Subclass, 1));
}

}  // namespace
