#include "shell/answer_batch.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::bridge {
namespace {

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

// Text is judged eight bytes at a time where it is plain ASCII: a fault anywhere in a block or in
// the bytes after the last whole block is still found, and the single answer of a message goes
// out whole.
TEST(AnswerBatch, UTF8IsJudgedAtEveryOffsetOfALongAnswer) {
  const std::string plain(37, 'a');
  for (std::size_t at = 0; at <= plain.size(); ++at) {
    for (const std::string_view inserted :
         {"\xff", "\xc3", "\xed\xa0\x80", "\xc3\xa9", "\xf0\x9f\x9b\xa1"}) {
      std::string text = plain;
      text.insert(at, inserted);
      const bool valid = inserted == "\xc3\xa9" || inserted == "\xf0\x9f\x9b\xa1";
      std::optional<std::string> sent;
      AnswerBatch batch({4}, [&](std::string answers) { sent = std::move(answers); });
      batch.take(0).resolve_json("\"" + text + "\"");
      ASSERT_TRUE(sent);
      EXPECT_EQ(*sent, valid ? "[[4,1,\"" + text + "\"]]"
                             : R"([[4,0,"the answer is not valid UTF-8 text"]])")
          << "at " << at;
    }
  }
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
