#include <gtest/gtest.h>
#include <pthread.h>

#include "lib.hpp"
#include "startup_thread.hpp"

namespace orvane {
namespace {

TEST(StartupThread, TheConfigurationIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t main_thread = pthread_self();
  auto ran = run_on_thread(kConfigStackBytes, [&] {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    other_thread = pthread_equal(pthread_self(), main_thread) == 0;
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(kConfigStackBytes, 8'388'608U);
  EXPECT_GE(stack, kConfigStackBytes);
  EXPECT_TRUE(other_thread);
}

TEST(StartupThread, AThreadThatCannotStartIsReportedWithTheSystemsReason) {
  // A stack smaller than the system's minimum is refused by the system itself.
  auto ran = run_on_thread(1, [] { FAIL() << "ran on a thread that should not exist"; });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "Invalid argument (os error 22)");
}

}  // namespace
}  // namespace orvane
