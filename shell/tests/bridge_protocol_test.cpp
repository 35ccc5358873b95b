#include "bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "answer_batch.hpp"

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

TEST(AnswerBatch, SendsAllAnswersOnceTheLastIsIn) {
  std::vector<std::string> sent;
  auto replies = open_batch({7, 8, 9}, [&](std::string text) { sent.push_back(std::move(text)); });
  ASSERT_EQ(replies.size(), 3U);
  replies[2].resolve_json(R"({"a":1})");
  replies[0].reject("no \"such\" thing");
  EXPECT_TRUE(sent.empty());
  replies[1].resolve(Json(nullptr));
  replies[1].resolve(Json(true));  // a reply answers once
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0], R"([[7,0,"no \"such\" thing"],[8,1,null],[9,1,{"a":1}]])");
}

TEST(AnswerBatch, ADroppedReplyRejectsItsCall) {
  std::optional<std::string> sent;
  {
    auto replies = open_batch({1}, [&](std::string text) { sent = std::move(text); });
  }
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, R"([[1,0,"the call was dropped without an answer"]])");
}

}  // namespace
}  // namespace shell::bridge
