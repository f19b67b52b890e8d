/*
 * Checks TickExtender on tabled reading sequences and on threads racing one clock across the
 * 32-bit wrap. It then checks that the GetTickCount64 import slot points into this program and
 * gives a count between two readings of kernel32's own function.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "win32/handles.h"
#include "win32/tick_extender.h"

// The import slot that win32/tick_count64.cpp fills (this test program links
// it the way every shipped program does).
extern "C" ULONGLONG(WINAPI* tickCount64Slot)() __asm__("__imp__GetTickCount64@0");

namespace {

// One 32-bit tick reading and the 64-bit count Extend must return for it.
struct Reading {
  std::uint32_t tick;
  std::uint64_t expected;
};

// A named sequence of readings, fed in order to one new extender.
struct ExtendCase {
  const char* what;
  std::vector<Reading> readings;
};

class TickExtenderCases : public ::testing::TestWithParam<ExtendCase> {};

// Each case starts from a new extender, so its first reading is taken as the count itself.
TEST_P(TickExtenderCases, GivesTheExpectedCounts) {
  SCOPED_TRACE(GetParam().what);
  win32::TickExtender extender;
  int i = 0;
  for (const Reading& reading : GetParam().readings) {
    SCOPED_TRACE(::testing::Message() << "reading " << i++ << ": " << reading.tick);
    EXPECT_EQ(extender.Extend(reading.tick), reading.expected);
  }
}

// Worked example, "an older reading from before the wrap": after 5 gave 0x100000005, reading
// 0xFFFFFFF8 steps by 0xFFFFFFF8 - 5 = 0xFFFFFFF3, which is -13 as a signed 32-bit value, so the
// result is 0x100000005 - 13 = 0xFFFFFFF8 and the newest count stays put.
INSTANTIATE_TEST_SUITE_P(
    Readings, TickExtenderCases,
    ::testing::Values(
        ExtendCase{"the first reading as it is", {{5000, 5000}, {5001, 5001}}},
        ExtendCase{"a first reading past half the range", {{0xF0000000u, 0xF0000000ull}, {0xF0000010u, 0xF0000010ull}}},
        ExtendCase{"across the wrap", {{0xFFFFFFF0u, 0xFFFFFFF0ull}, {0x10, 0x100000010ull}, {0x20, 0x100000020ull}}},
        ExtendCase{"two wraps in steps under half the range",
                   {{1, 1}, {0x7FFFFFFFu, 0x7FFFFFFFull}, {0xFFFFFFFEu, 0xFFFFFFFEull},
                    {0x7FFFFFFDu, 0x17FFFFFFDull}, {0xFFFFFFFCu, 0x1FFFFFFFCull}, {3, 0x200000003ull}}},
        ExtendCase{"an older reading does not move the count back",
                   {{1000, 1000}, {990, 990}, {1001, 1001}, {995, 995}}},
        ExtendCase{"an older reading from before the wrap",
                   {{0xFFFFFFF0u, 0xFFFFFFF0ull}, {5, 0x100000005ull}, {0xFFFFFFF8u, 0xFFFFFFF8ull}, {6, 0x100000006ull}}},
        ExtendCase{"the same reading twice", {{77, 77}, {77, 77}}}));

// Readers on several threads take turns with a clock that crosses the wrap;
// each reader's counts must grow with its readings and end at the true count.
TEST(TickExtender, ThreadsSeeOneCountAcrossTheWrap) {
  // 4 threads of 20000 steps advance the clock by 80000 from 4096 below 2^32, so the run crosses
  // the wrap; steps between racing readings stay far under half the range.
  constexpr int kThreads = 4;
  constexpr int kSteps = 20000;
  const std::uint64_t start = 0xFFFFF000ull;
  win32::TickExtender extender;
  // Priming makes every later reading a step from a known nonzero count.
  extender.Extend(static_cast<std::uint32_t>(start));
  std::atomic<std::uint64_t> clock{start};
  std::atomic<int> backwards{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      std::uint64_t previous = 0;
      for (int i = 0; i < kSteps; ++i) {
        // fetch_add hands each step to one thread only, and each thread's own values only grow;
        // truncation drops the high bits that Extend must rebuild.
        std::uint64_t now = clock.fetch_add(1) + 1;
        std::uint64_t count = extender.Extend(static_cast<std::uint32_t>(now));
        if (count != now) ++wrong;
        if (count < previous) ++backwards;
        previous = count;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
  // After the join, extending the final clock value again must return that value.
  EXPECT_EQ(extender.Extend(static_cast<std::uint32_t>(clock.load())), clock.load());
  // 0xFFFFF000 + 80000 exceeds 0x100000000, which shows the wrap was crossed.
  EXPECT_GT(clock.load(), 0x100000000ull);
}

TEST(TickCount64Slot, IsOursAndAgreesWithTheSystem) {
  // The system's own function, looked up by name in kernel32, as the reference.
  auto system = win32::GetEntryPoint<ULONGLONG(WINAPI*)()>(::GetModuleHandleA("kernel32.dll"),
                                                           "GetTickCount64");
  ASSERT_NE(system, nullptr) << "Wine's kernel32 has GetTickCount64";
  // The slot points into this program, not at kernel32's export.
  HMODULE owner = nullptr;
  // FROM_ADDRESS finds the module that holds the slot's target; UNCHANGED_REFCOUNT leaves nothing
  // to free.
  ASSERT_TRUE(::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(tickCount64Slot), &owner));
  EXPECT_EQ(owner, ::GetModuleHandleA(nullptr));
  // The tick count does not decrease, so a reading taken between two system readings must lie
  // between them.
  ULONGLONG before = system();
  ULONGLONG ours = tickCount64Slot();
  ULONGLONG after = system();
  EXPECT_LE(before, ours);
  EXPECT_LE(ours, after);
}

}  // namespace
