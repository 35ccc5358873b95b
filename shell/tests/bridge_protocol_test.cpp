#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "shell/answer_batch.hpp"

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

TEST(AnswerBatch, SendsAllAnswersOnceTheLastIsIn) {
  std::vector<std::string> sent;
  AnswerBatch batch({7, 8, 9}, [&](std::string text) { sent.push_back(std::move(text)); });
  batch.take(2).resolve_json(R"({"a":1})");
  batch.take(0).reject("no \"such\" thing");
  EXPECT_TRUE(sent.empty());
  auto reply = batch.take(1);
  reply.resolve(Json(nullptr));
  reply.resolve(Json(true));  // a reply answers once
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0], R"([[7,0,"no \"such\" thing"],[8,1,null],[9,1,{"a":1}]])");
}

TEST(AnswerBatch, ADroppedReplyRejectsItsCall) {
  std::optional<std::string> sent;
  {
    AnswerBatch batch({1}, [&](std::string text) { sent = std::move(text); });
    static_cast<void>(batch.take(0));
  }
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, R"([[1,0,"the call was dropped without an answer"]])");
}

// Answers that would spoil the whole message are refused on their own; the others are kept.
TEST(AnswerBatch, AnAnswerTooLargeOrNotUtf8IsRejectedAlone) {
  std::optional<std::string> sent;
  AnswerBatch batch({1, 2, 3}, [&](std::string text) { sent = std::move(text); });
  batch.take(0).resolve_json("\"" + std::string(kMaxAnswerBytes, 'x') + "\"");
  batch.take(1).resolve_json("\"ab\xff\"");
  batch.take(2).resolve_json("\"fine\"");
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, R"([[1,0,"the answer is larger than the 64 MiB limit"],)"
                   R"([2,0,"the answer is not valid UTF-8 text"],[3,1,"fine"]])");
}

TEST(AnswerBatch, CallsPastTheAnswerLimitAreHandedBack) {
  std::optional<std::string> sent;
  AnswerBatch batch({1, 2, 3}, [&](std::string text) { sent = std::move(text); });
  const std::string half = "\"" + std::string(kMaxAnswerBytes / 2, 'x') + "\"";
  batch.take(0).resolve_json(half);
  EXPECT_FALSE(batch.full());
  batch.take(1).resolve_json(half);
  EXPECT_TRUE(batch.full());
  batch.hand_back(2);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sent->ends_with(R"(],[3,2,null]])")) << sent->substr(sent->size() - 40);
}

std::vector<Call> calls_numbered(std::initializer_list<std::uint64_t> ids) {
  std::vector<Call> calls;
  for (const auto id : ids) {
    calls.push_back({.id = id, .command = "c" + std::to_string(id), .payload = Json(nullptr)});
  }
  return calls;
}

// Each call answered as it is routed: the calls after the limit is reached never run.
TEST(AnswerCalls, RoutesInOrderUntilTheAnswersReachTheLimitAndHandsTheRestBack) {
  const std::string half = "\"" + std::string(kMaxAnswerBytes / 2, 'x') + "\"";
  std::vector<std::string> routed;
  std::vector<std::string> sent;
  answer_calls(
      calls_numbered({1, 2, 3, 4}), [&](std::string text) { sent.push_back(std::move(text)); },
      [&](Call call, Reply reply) {
        routed.push_back(call.command);
        reply.resolve_json(half);
      });
  EXPECT_EQ(routed, (std::vector<std::string>{"c1", "c2"}));
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(sent[0].starts_with(R"([[1,1,")"));
  EXPECT_TRUE(sent[0].ends_with(R"(],[3,2,null],[4,2,null]])"))
      << sent[0].substr(sent[0].size() - 40);
}

// Replies kept to be answered later count nothing yet: every call runs, and the answers go once
// the last is in. A message of no calls is answered at once.
TEST(AnswerCalls, SendsOnceTheLastKeptReplyAnswers) {
  std::vector<Reply> kept;
  std::vector<std::string> sent;
  answer_calls(
      calls_numbered({5, 6}), [&](std::string text) { sent.push_back(std::move(text)); },
      [&](Call call, Reply reply) {
        EXPECT_EQ(call.payload, Payload(Json(nullptr)));
        kept.push_back(std::move(reply));
      });
  ASSERT_EQ(kept.size(), 2U);
  kept[1].resolve(Json("later"));
  EXPECT_TRUE(sent.empty());
  kept[0].reject("refused");
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0], R"([[5,0,"refused"],[6,1,"later"]])");

  answer_calls(
      {}, [&](std::string text) { sent.push_back(std::move(text)); },
      [](Call, Reply) { FAIL() << "no call to route"; });
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[1], "[]");
}

}  // namespace
}  // namespace shell::bridge
