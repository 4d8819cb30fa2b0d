#include "core/json_shape.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

const json question_shape = json::parse(R"({
  "type": "object", "required": ["questions"], "additionalProperties": false,
  "properties": {
    "questions": {"type": "array", "minItems": 1, "maxItems": 3, "items": {
      "type": "object", "required": ["question", "category"],
      "properties": {
        "question": {"type": "string", "minLength": 5, "maxLength": 40},
        "category": {"type": "string", "enum": ["experience", "skills"]},
        "weight": {"type": "integer", "minimum": 1, "maximum": 5},
        "score": {"type": ["number", "null"]},
        "email": {"type": "string", "format": "email"},
        "link": {"type": "string", "minLength": 1, "format": "uri"}
      }}}}})");

TEST(JsonShapeTest, NamesTheFirstMemberThatBreaksTheShape) {
  static const struct {
    const char* value;
    const char* problem;  // empty: the value matches
  } cases[] = {
      {R"({"questions":[{"question":"Which engine?","category":"skills"}]})", ""},
      {R"({"questions":[{"question":"Which engine?","category":"skills","weight":2.0}]})", ""},
      {R"({"questions":[{"question":"Which engine?","category":"skills","score":null}]})", ""},
      {R"({"questions":[{"question":"Which engine?","category":"skills","email":""}]})", ""},
      {R"({"questions":[{"question":"Which engine?","category":"skills","link":"HTTPS://a.io"}]})",
       ""},
      {R"({})", "questions is required"},
      {R"({"questions":null})", "questions is required"},
      {R"({"questions":"none"})", "questions must be a list"},
      {R"({"questions":[]})", "questions must have at least 1 items"},
      {R"({"questions":[{},{},{},{}]})", "questions must have at most 3 items"},
      {R"({"questions":[{"question":"Which engine?"}]})", "questions[0].category is required"},
      {R"({"questions":[{"question":7,"category":"skills"}]})",
       "questions[0].question must be text"},
      {R"({"questions":[{"question":"  Why?     ","category":"skills"}]})",
       "questions[0].question must have at least 5 characters"},
      {R"({"questions":[{"question":"Which engine do you use most of all these days?",
           "category":"skills"}]})",
       "questions[0].question must have at most 40 characters"},
      {R"({"questions":[{"question":"Which engine?","category":"lore"}]})",
       "questions[0].category must be one of experience, skills"},
      {R"({"questions":[{"question":"Which engine?","category":"skills","weight":2.5}]})",
       "questions[0].weight must be a whole number"},
      {R"({"questions":[{"question":"Which engine?","category":"skills","weight":9}]})",
       "questions[0].weight must be at most 5"},
      {R"({"questions":[{"question":"Which engine?","category":"skills","score":"high"}]})",
       "questions[0].score must be a number or null"},
      {R"({"questions":[{"question":"Which engine?","category":"skills","email":"a@b"}]})",
       "questions[0].email must be an e-mail address"},
      {R"({"questions":[{"question":"Which engine?","category":"skills","link":"javascript:x"}]})",
       "questions[0].link must be a web address starting with http:// or https://"},
      {R"({"questions":[{"question":"Which engine?","category":"skills","link":"  "}]})",
       "questions[0].link is required"},
      {R"({"questions":[{"question":"Which engine?","category":"skills"}],"note":"hi"})",
       "note is not a known field"},
  };
  for (const auto& c : cases) {
    const auto problem = shape_problem(question_shape, json::parse(c.value));
    EXPECT_EQ(problem.value_or(""), c.problem) << c.value;
  }
}

TEST(JsonShapeTest, CountsCharactersNotBytes) {
  const json shape = json::parse(R"({"type":"string","maxLength":4})");
  EXPECT_FALSE(shape_problem(shape, "ゲーム開").has_value());
  EXPECT_TRUE(shape_problem(shape, "ゲーム開発").has_value());
}

TEST(JsonShapeTest, TrimsTextsAtAnyDepth) {
  const auto trimmed = trimmed_texts(json::parse(R"({"a":" x ","b":[" y",{"c":"z\n"}],"d":3})"));
  EXPECT_EQ(trimmed, json::parse(R"({"a":"x","b":["y",{"c":"z"}],"d":3})"));
}

}  // namespace
}  // namespace korvane::server
