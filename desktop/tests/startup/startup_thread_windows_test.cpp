// The start-up thread on Windows: a reserved stack of the requested size, the system's reason when
// the thread cannot be had.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "lib.hpp"
#include "startup_thread.hpp"

namespace orvane {
namespace {

TEST(StartupThreadWindows, RunsOnAnotherThreadWithTheWholeStackReserved) {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  DWORD thread_id = 0;
  auto ran = run_on_thread(kConfigStackBytes, [&] {
    GetCurrentThreadStackLimits(&low, &high);
    thread_id = GetCurrentThreadId();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_NE(thread_id, GetCurrentThreadId());
  EXPECT_GE(high - low, kConfigStackBytes);
}

TEST(StartupThreadWindows, AStackBeyondTheAddressSpaceIsReportedWithTheSystemsReason) {
  auto ran = run_on_thread(SIZE_MAX / 2, [] { FAIL() << "ran on a thread that should not exist"; });
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().ends_with(" (os error " + std::to_string(ERROR_NOT_ENOUGH_MEMORY) + ")"))
      << ran.error();
}

}  // namespace
}  // namespace orvane
