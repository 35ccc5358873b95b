#pragma once

#include <string_view>

namespace shell {

// The phases of start-up, for the benchmark that times them. With SHELL_STARTUP_MARKS set in the
// environment each one writes "startup-mark {phase} {microseconds}" to standard error, the time on
// the monotonic clock; without it a mark costs one test of a flag.
void mark_startup(std::string_view phase);

}  // namespace shell
