#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke.hpp"

// The messages between the page's bridge script and the native side. A message carries every call
// the page made in one turn of its event loop: [[id, command, kind, payload], ...], where kind 0
// means the payload is the JSON value itself and kind 1 that it is base64 text of raw bytes. The
// answer carries one entry per call: [[id, ok, value], ...], with ok 1 or 0, or [id, 2, null] for
// a call that was not run and is to be sent again.
namespace shell::bridge {

struct Call {
  std::uint64_t id = 0;
  std::string command;
  Payload payload;
};

struct Answered {
  std::uint64_t id = 0;
  Answer answer;
  bool handed_back = false;  // not run: the page sends the call again
};

// What one message may carry. The page's bridge refuses a call beyond these before posting it;
// a message that still exceeds them is refused whole, before anything in it runs.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::size_t kMaxPayloadDepth = 128;
inline constexpr std::size_t kMaxCallsPerMessage = 4096;

// The calls of one message, or why the message cannot be read. Nesting is counted from the
// payload down (an object holding an array is two levels). Half of a surrogate pair escaped on
// its own becomes U+FFFD, in command names and payload texts alike.
std::expected<std::vector<Call>, std::string> decode_message(std::string_view message);

std::string encode_answers(std::vector<Answered> answers);

// Standard base64 with padding, as the page encodes it.
std::expected<Bytes, std::string> decode_base64(std::string_view text);

}  // namespace shell::bridge
