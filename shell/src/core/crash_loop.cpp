#include "shell/crash_loop.hpp"

namespace shell {

bool CrashLoop::recover_after_death(Clock::time_point now) {
  while (!deaths_.empty() && now - deaths_.front() >= window_) deaths_.pop_front();
  deaths_.push_back(now);
  return deaths_.size() <= allowed_;
}

}  // namespace shell
