#include "shell/answer_batch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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

}  // namespace
}  // namespace shell::bridge
