/*
 * Feeds literal texts to JsonText and checks the document, the error and the warnings that come
 * back. Parse is tried with and without a list for warnings, and ParseStreaming with a callback
 * that takes array elements as well. Places are compared as line and column, both counted from 1,
 * so changing the spacing of a text moves the expected numbers. A failed parse has to leave
 * nothing usable behind: a null document, no warnings and no elements handed over.
 */
#include <gtest/gtest.h>

#include "engine/core/JsonText.h"

using namespace engine;

namespace {

TEST(JsonTextTest, FaultsComeBackWithTheirPlaceAndNeverThrow) {
  struct Case {
    std::string text;
    std::size_t line, column;
    std::string reasonStart;
  };
  const std::vector<Case> cases = {
      {"{\"a\": 1e400}", 1, 7, "number too large for a double: 1e400"},
      {"[1,\n  2,\n  -1e400]", 3, 3, "number too large for a double: -1e400"},
      {"{\"x\": 1, \"y\": }", 1, 15, "syntax error while parsing value"},
      {"{\"a\": 1,", 1, 9, "syntax error while parsing object key"},
      {"", 1, 1, "syntax error while parsing value"},
      {"[1]\n x", 2, 2, "syntax error while parsing value"},
      {std::string("{\"a\": 1}\0{\"b\"", 13), 1, 9, "a NUL byte; JSON text has none"},
      // One level past the limit, at the bracket that goes past it.
      {std::string(257, '[') + std::string(257, ']'), 1, 257, "nested deeper than 256 levels"},
      {"{\"a\":\n" + std::string(300, '[') + std::string(300, ']') + "}", 2, 256, "nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as a number, so the null check below shows that a failure clears what the caller had.
    nlohmann::json out = 5;
    JsonTextError error;
    EXPECT_FALSE(JsonText::Parse(c.text, out, error));
    EXPECT_TRUE(out.is_null());
    EXPECT_EQ(error.Place(), "line " + std::to_string(c.line) + ", column " + std::to_string(c.column));
    // Only the start is compared, since the rest of a syntax error's wording comes from the JSON
    // library.
    EXPECT_EQ(error.reason.rfind(c.reasonStart, 0), 0u) << error.reason;
    // The library's own exception prefix must be stripped from the reason.
    EXPECT_EQ(error.reason.find("[json.exception"), std::string::npos) << error.reason;
  }
}

TEST(JsonTextTest, NestingUpToTheLimitParsesAndBracketsInStringsDoNotCount) {
  nlohmann::json out;
  JsonTextError error;
  EXPECT_TRUE(JsonText::Parse(std::string(256, '[') + std::string(256, ']'), out, error)) << error.reason;
  // The escaped quote does not end the string, so the brace after it is text too. The value is
  // 1000 brackets, a quote and a brace: 1002 characters.
  EXPECT_TRUE(JsonText::Parse("[\"" + std::string(1000, '[') + "\\\"{\"]", out, error)) << error.reason;
  EXPECT_EQ(out[0].get<std::string>().size(), 1002u);
}

TEST(JsonTextTest, LargeButFiniteNumbersParse) {
  nlohmann::json out;
  JsonTextError error;
  // 18446744073709551615 is the largest unsigned 64-bit value. 1e-400 is too small for a double
  // but is accepted, unlike 1e400, which is refused.
  ASSERT_TRUE(JsonText::Parse("[1e308, -1e308, 18446744073709551615, 1e-400]", out, error));
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].get<double>(), -1e308);
}

}  // namespace

namespace {

TEST(JsonTextTest, DuplicateKeysWarnAtTheSecondKeyAndTheLastValueCounts) {
  struct Case {
    std::string text;
    std::vector<std::string> warnings;  // "place: reason"
    std::string pointer;                // where the kept value is
    nlohmann::json kept;
  };
  // The place is that of the repeated key's opening quote: in the first text the second \"a\"
  // starts at column 10. The reason shows the key escaped as in JSON, whereas the pointer uses the
  // plain key.
  const std::vector<Case> cases = {
      {R"({"a": 1, "a": 2})", {"line 1, column 10: duplicate key \"a\"; the last one counts"}, "/a", 2},
      {"{\"o\": {\"k\": [1],\n  \"k\": {\"x\": 1}}}",
       {"line 2, column 3: duplicate key \"k\"; the last one counts"},
       "/o/k",
       {{"x", 1}}},
      // Escaped quotes and backslashes inside the key do not mislead the place.
      {R"({"a\"b": 1, "a\"b": 2})", {"line 1, column 13: duplicate key \"a\\\"b\"; the last one counts"}, "/a\"b", 2},
      {R"({"x\\": 1,  "x\\": 2})", {"line 1, column 13: duplicate key \"x\\\\\"; the last one counts"}, "/x\\", 2},
      // Equal keys of different objects are no duplicates.
      {R"([{"a": 1}, {"a": 2}])", {}, "/1/a", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    nlohmann::json out;
    JsonTextError error;
    std::vector<JsonTextError> warnings;
    ASSERT_TRUE(JsonText::Parse(c.text, out, error, warnings)) << error.reason;
    std::vector<std::string> got;
    got.reserve(warnings.size());
    for (const JsonTextError& w : warnings) got.push_back(w.Place() + ": " + w.reason);
    // The whole list is compared, so a warning too many fails as well as a missing one.
    EXPECT_EQ(got, c.warnings);
    EXPECT_EQ(out.at(nlohmann::json::json_pointer(c.pointer)), c.kept);
  }
}

TEST(JsonTextTest, ManyDuplicatesGiveAFewLinesAndTextThatFailsGivesNone) {
  // The first k is no duplicate, so the loop adds 15: ten get a line each, and the eleventh line
  // stands for the remaining 5.
  std::string text = "{\"k\": 0";
  for (int i = 1; i <= 15; ++i) text += ", \"k\": " + std::to_string(i);
  text += "}";
  nlohmann::json out;
  JsonTextError error;
  std::vector<JsonTextError> warnings;
  ASSERT_TRUE(JsonText::Parse(text, out, error, warnings));
  EXPECT_EQ(out["k"], 15);
  ASSERT_EQ(warnings.size(), 11u);
  EXPECT_EQ(warnings[10].reason, "5 more duplicate keys; the last of each counts");
  // The summary is placed at the first duplicate it covers, the one with value 11; find counts
  // from 0 and columns from 1.
  EXPECT_EQ(warnings[10].Place(), "line 1, column " + std::to_string(text.find("\"k\": 11") + 1));

  warnings.clear();
  // The duplicate comes before the fault, so a warning was due by then, yet the failure must leave
  // the list empty.
  EXPECT_FALSE(JsonText::Parse(R"({"a": 1, "a": 2,)", out, error, warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(out.is_null());
}

TEST(JsonTextTest, StreamedArraysHandTheirElementsOverAndStayEmpty) {
  struct Case {
    std::string text;
    std::vector<std::string> arrays;
    std::vector<std::string> taken;  // "array index element"
    std::string rest;                // the document without them
  };
  // Arrays are named by JSON pointer: the empty one is the root, and ~1 stands for a slash inside
  // a key. In the expected rest b comes before events because the library's default object sorts
  // its keys.
  const std::vector<Case> cases = {
      {R"({"events": [1, {"a": [2]}, "x"], "b": [3]})",
       {"/events"},
       {"/events 0 1", "/events 1 {\"a\":[2]}", "/events 2 \"x\""},
       R"({"b":[3],"events":[]})"},
      {"[[1], [2]]", {""}, {" 0 [1]", " 1 [2]"}, "[]"},
      {R"({"a": [{"x/y": [5, 6]}]})", {"/a/0/x~1y"}, {"/a/0/x~1y 0 5", "/a/0/x~1y 1 6"}, R"({"a":[{"x/y":[]}]})"},
      // Only arrays stream; an object at a streamed place is kept.
      {R"({"events": {"t": 1}})", {"/events"}, {}, R"({"events":{"t":1}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> taken;
    JsonText::Elements elements;
    elements.arrays = c.arrays;
    // Called once per element, with the array's pointer as given and an index that starts at 0 in
    // each array.
    elements.take = [&](const std::string& array, std::size_t index, nlohmann::json& element) {
      taken.push_back(array + " " + std::to_string(index) + " " + element.dump());
    };
    nlohmann::json out;
    JsonTextError error;
    std::vector<JsonTextError> warnings;
    ASSERT_TRUE(JsonText::ParseStreaming(c.text, elements, out, error, warnings)) << error.reason;
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(out.dump(), c.rest);
  }

  // Text that fails anywhere hands nothing over, and says where it fails.
  int calls = 0;
  JsonText::Elements elements{{""}, [&](const std::string&, std::size_t, nlohmann::json&) { ++calls; }};
  nlohmann::json out;
  JsonTextError error;
  std::vector<JsonTextError> warnings;
  // Three good elements precede the fault, yet none may reach the callback, so handing over has to
  // wait until the whole text is known to parse.
  EXPECT_FALSE(JsonText::ParseStreaming("[1, 2, 3,\n 1e400]", elements, out, error, warnings));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(error.Place(), "line 2, column 2");
  EXPECT_EQ(error.reason, "number too large for a double: 1e400");
}

}  // namespace
