#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace shell::bridge {
namespace {

TEST(BridgeMessage, CarriesJsonAndBytesPayloads) {
  auto calls = decode_message(R"([[1,"get_connection_status",0,{}],[2,"x",1,"AQID/w=="],)"
                              R"([3,"y",0,[1,"two"]],[4,"z",1,""]])");
  ASSERT_TRUE(calls) << calls.error();
  ASSERT_EQ(calls->size(), 4U);
  EXPECT_EQ((*calls)[0].id, 1U);
  EXPECT_EQ((*calls)[0].command, "get_connection_status");
  EXPECT_EQ(std::get<Json>((*calls)[0].payload), Json::object());
  EXPECT_EQ(std::get<Bytes>((*calls)[1].payload), (Bytes{1, 2, 3, 255}));
  EXPECT_EQ(std::get<Json>((*calls)[2].payload), Json::parse(R"([1,"two"])"));
  EXPECT_TRUE(std::get<Bytes>((*calls)[3].payload).empty());
}

TEST(BridgeMessage, MalformedMessagesAreRefusedWhole) {
  const char* const messages[] = {
      "",
      "{}",
      "[1]",
      R"([[1,"a",0]])",
      R"([[-1,"a",0,{}]])",
      R"([["1","a",0,{}]])",
      R"([[1,2,0,{}]])",
      R"([[1,"a",2,{}]])",
      R"([[1,"a",1,5]])",
      R"([[1,"a",1,"AQ"]])",
      R"([[1,"a",1,"A*=="]])",
      R"([[1,"a",0,{}],[2]])",
      "[[1,\"a\",0,{}]",
  };
  for (const char* message : messages) {
    EXPECT_FALSE(decode_message(message)) << message;
  }
  EXPECT_EQ(decode_message("[]").value().size(), 0U);
}

std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

std::string deep_array(std::size_t depth) {
  return repeated("[", depth) + repeated("]", depth);
}

std::string deep_object(std::size_t depth) {
  return repeated(R"({"a":)", depth - 1) + "{}" + repeated("}", depth - 1);
}

// An array of `count` arrays, each `depth` levels deep.
std::string siblings(std::size_t count, std::size_t depth) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text.append(deep_array(depth)).append(",");
  text.back() = ']';
  return text;
}

std::string message_with(std::string_view payload) {
  return "[[1,\"get_connection_status\",0," + std::string(payload) + "]]";
}

TEST(BridgeMessage, PayloadsNestedBeyondTheLimitAreRefused) {
  struct Case {
    std::string payload;
    bool accepted;
  };
  const Case cases[] = {
      {deep_array(128), true},         {deep_array(129), false},  {deep_array(100'000), false},
      {deep_object(128), true},        {deep_object(129), false}, {deep_object(100'000), false},
      {repeated("[", 100'000), false},  // never closed: refused at the limit, not at the end
      {siblings(50, 127), true},        // depths of siblings do not add up
  };
  for (const auto& [payload, accepted] : cases) {
    auto calls = decode_message(message_with(payload));
    SCOPED_TRACE(payload.substr(0, 16) + "... of " + std::to_string(payload.size()) + " bytes");
    if (accepted) {
      ASSERT_TRUE(calls) << calls.error();
    } else {
      ASSERT_FALSE(calls);
      EXPECT_EQ(calls.error(), "the arguments are nested deeper than 128 levels");
    }
  }
}

TEST(BridgeMessage, MessagesBeyondTheSizeLimitAreRefusedUnread) {
  // Valid JSON, padded with whitespace to one byte over the limit.
  std::string message = message_with("{}");
  message.resize(kMaxMessageBytes + 1, ' ');
  auto calls = decode_message(message);
  ASSERT_FALSE(calls);
  EXPECT_EQ(calls.error(), "the call is larger than the 64 MiB limit");
}

TEST(BridgeMessage, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string_view escaped;
    std::string text;
  };
  const Case cases[] = {
      {R"(\ud800)", fffd},
      {R"(x\uDFFFy)", "x" + fffd + "y"},
      {R"(\ud800\ud800)", fffd + fffd},
      {R"(\udc00\ud800)", fffd + fffd},
      {R"(\ud800\u0041)", fffd + "A"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\\ud800)", R"(\ud800)"},
      {R"(\\\ud800)", "\\" + fffd},
      {R"(\u0000)", std::string(1, '\0')},
  };
  for (const auto& [escaped, text] : cases) {
    const std::string quoted = '"' + std::string(escaped) + '"';
    auto calls = decode_message("[[1," + quoted + ",0,{\"k\":[" + quoted + "]}]]");
    ASSERT_TRUE(calls) << escaped << ": " << calls.error();
    EXPECT_EQ((*calls)[0].command, text) << escaped;
    EXPECT_EQ(std::get<Json>((*calls)[0].payload)["k"][0], text) << escaped;
  }
}

TEST(BridgeMessage, MessagesOfTooManyCallsAreRefusedAtTheFirstOneTooMany) {
  const auto calls_of = [](std::size_t count, std::string_view entry) {
    std::string message = "[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) message += ',';
      message += entry;
    }
    return message + "]";
  };
  EXPECT_TRUE(decode_message(calls_of(kMaxCallsPerMessage, R"([1,"a",0,{}])")));
  for (const std::string_view entry : {R"([1,"a",0,{}])", "0", "{}"}) {
    // A million entries; the refusal comes before the rest is read.
    auto calls = decode_message(calls_of(1'000'000, entry));
    ASSERT_FALSE(calls) << entry;
    EXPECT_EQ(calls.error(), "the message holds more than 4096 calls") << entry;
  }
}

}  // namespace
}  // namespace shell::bridge
