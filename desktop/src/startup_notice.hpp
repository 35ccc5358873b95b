#pragma once

#include <string_view>

namespace orvane {

// Shows why start-up failed to a person who started the program without a terminal, where
// standard error reaches no one. Returns once the person has read it; does nothing where
// standard error is seen.
void show_startup_failure(std::string_view message);

}  // namespace orvane
