#include "shell/crash_loop.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

using std::chrono::seconds;
const CrashLoop::Clock::time_point kStart{seconds(1000)};

// Deaths at the given seconds after kStart, and whether each one is recovered.
TEST(CrashLoop, RecoversUpToThreeDeathsWithinAMinute) {
  struct Case {
    const char* name;
    std::vector<int> at;
    std::vector<bool> recovered;
  };
  const Case cases[] = {
      {"three quick deaths", {0, 1, 2}, {true, true, true}},
      {"the fourth within the minute", {0, 1, 2, 3}, {true, true, true, false}},
      {"later ones stay refused", {0, 1, 2, 3, 4}, {true, true, true, false, false}},
      {"deaths spread over more than a minute",
       {0, 30, 59, 60, 90},
       {true, true, true, true, true}},
      {"the oldest leaves the window exactly at 60 s", {0, 10, 20, 60}, {true, true, true, true}},
      {"a loop after a quiet hour", {0, 3600, 3601, 3602, 3603}, {true, true, true, true, false}},
  };
  for (const auto& c : cases) {
    CrashLoop loop;
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_EQ(loop.recover_after_death(kStart + seconds(c.at[i])), c.recovered[i])
          << c.name << ", death " << i;
    }
  }
}

TEST(CrashLoop, ForgivenDeathsNoLongerCount) {
  CrashLoop loop;
  for (int i = 0; i < 4; ++i) loop.recover_after_death(kStart + seconds(i));
  loop.forgive();
  for (int i = 4; i < 7; ++i) EXPECT_TRUE(loop.recover_after_death(kStart + seconds(i)));
  EXPECT_FALSE(loop.recover_after_death(kStart + seconds(7)));
}

}  // namespace
}  // namespace shell
