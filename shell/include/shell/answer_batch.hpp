#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/invoke.hpp"

namespace shell::bridge {

// One reply per call of a message. When the last of them has answered (or been dropped, which
// rejects it), `send` gets the encoded answers of all of them, once.
std::vector<Reply> open_batch(const std::vector<std::uint64_t>& ids,
                              std::move_only_function<void(std::string)> send);

}  // namespace shell::bridge
