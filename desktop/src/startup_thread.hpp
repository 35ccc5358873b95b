#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace orvane {

// Runs `work` on a new thread whose stack is `stack_size` bytes and waits for it to end. The
// error is the system's reason the thread could not be started: "{message} (os error {code})".
std::expected<void, std::string> run_on_thread(std::size_t stack_size,
                                               std::move_only_function<void()> work);

}  // namespace orvane
