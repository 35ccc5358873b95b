// A message exactly as the page's script world can post it. Decoding never fails other than with
// an error text, every value it yields stays within the nesting limit and is valid UTF-8, and the
// answers to the decoded calls form one valid message back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.hpp"
#include "shell/answer_batch.hpp"
#include "shell/bridge_protocol.hpp"

namespace {

using shell::Json;

std::size_t depth_of(const Json& root) {
  struct Level {
    const Json* value;
    std::size_t depth;
  };
  std::size_t deepest = 0;
  std::vector<Level> todo{{&root, 0}};
  while (!todo.empty()) {
    const auto [value, depth] = todo.back();
    todo.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) todo.push_back({&child, depth + 1});
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  auto calls = shell::bridge::decode_message(message);
  if (!calls) {
    FUZZ_CHECK(!calls.error().empty());
    return 0;
  }

  for (const auto& call : *calls) {
    if (const auto* json = std::get_if<Json>(&call.payload)) {
      FUZZ_CHECK(depth_of(*json) <= shell::bridge::kMaxPayloadDepth);
      // Throws on invalid UTF-8 anywhere in the value, which the fuzzer reports.
      static_cast<void>(json->dump());
    }
    static_cast<void>(Json(call.command).dump());
  }

  const std::size_t count = calls->size();
  std::size_t sent = 0;
  shell::bridge::answer_calls(
      std::move(*calls),
      [&](const std::string& answers) {
        ++sent;
        const Json parsed = Json::parse(answers, nullptr, /*allow_exceptions=*/false);
        FUZZ_CHECK(parsed.is_array() && parsed.size() == count);
      },
      [](shell::bridge::Call call, shell::Reply reply) {
        reply.reject("Command " + call.command + " not found");
      });
  FUZZ_CHECK(sent == 1);
  return 0;
}
