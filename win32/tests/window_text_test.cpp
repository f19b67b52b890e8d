// The text of a window, read back whole at every length around the first
// buffer's size, also in a double-byte code page (this program also runs
// under code page 932), where a cut never splits a character.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/dialog.h"

namespace {

class WindowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = ::CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(window_);
  }
  void TearDown() override { ::DestroyWindow(window_); }

  std::string RoundTrip(const std::string& text) {
    EXPECT_TRUE(::SetWindowTextA(window_, text.c_str()));
    return win32::WindowText(window_);
  }

  HWND window_ = nullptr;
};

TEST_F(WindowTextTest, SingleByteTextsOfEveryLengthAroundTheBufferComeBackWhole) {
  for (size_t length : {0u, 1u, 200u, 253u, 254u, 255u, 256u, 257u, 511u, 512u, 5000u, 40000u}) {
    std::string text(length, 'x');
    if (length) text.back() = 'y';
    EXPECT_EQ(RoundTrip(text), text) << length;
  }
}

TEST_F(WindowTextTest, DoubleByteTextsAroundTheBufferComeBackWhole) {
  // In code page 932 "\x82\xA0" is one character; elsewhere two.
  for (size_t characters : {126u, 127u, 128u, 129u, 255u, 256u, 1000u}) {
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += "\x82\xA0";
    EXPECT_EQ(RoundTrip(text), text) << characters;
    EXPECT_EQ(RoundTrip("a" + text), "a" + text) << characters;
  }
}

TEST(WindowText, NoWindowHasNoText) { EXPECT_EQ(win32::WindowText(nullptr), ""); }

}  // namespace
