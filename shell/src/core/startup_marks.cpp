#include "shell/startup_marks.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace shell {

void mark_startup(std::string_view phase) {
  static const bool wanted = std::getenv("SHELL_STARTUP_MARKS") != nullptr;
  if (!wanted) return;
  const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(since_boot);
  std::fprintf(stderr, "startup-mark %.*s %lld\n", static_cast<int>(phase.size()), phase.data(),
               static_cast<long long>(microseconds.count()));
}

}  // namespace shell
