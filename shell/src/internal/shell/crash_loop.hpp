#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string_view>

namespace shell {

// What the person is told once a page keeps dying, in the backend's own native widgets (a page
// would need the very process that keeps dying), and what the program ends with when they quit.
inline constexpr std::string_view kStoppedTitle = "The interface stopped working";
inline constexpr std::string_view kStoppedText =
    "Its page closed unexpectedly several times in a row. You can try to start it again, or "
    "quit.";
inline constexpr std::string_view kStoppedFailure =
    "the interface stopped working: its web process kept ending";

// Decides whether a page whose process died is loaded again: a page that takes its process down
// on every load would otherwise be reloaded forever. Up to `allowed` deaths within `window` are
// recovered; the next one within it is a crash loop.
class CrashLoop {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kAllowed = 3;
  static constexpr Clock::duration kWindow = std::chrono::seconds(60);

  explicit CrashLoop(std::size_t allowed = kAllowed, Clock::duration window = kWindow)
      : allowed_(allowed), window_(window) {}

  // Counts a death at `now`; true when the page should be loaded again.
  bool recover_after_death(Clock::time_point now = Clock::now());
  // The person asked to try again: the deaths so far no longer count.
  void forgive() { deaths_.clear(); }

 private:
  std::size_t allowed_;
  Clock::duration window_;
  std::deque<Clock::time_point> deaths_;  // within the window, oldest first
};

}  // namespace shell
