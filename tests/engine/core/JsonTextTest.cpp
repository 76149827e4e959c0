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
      {std::string("{\"a\": 1}\0{\"b\"", 14), 1, 9, "a NUL byte; JSON text has none"},
      // One level past the limit, at the bracket that goes past it.
      {std::string(257, '[') + std::string(257, ']'), 1, 257, "nested deeper than 256 levels"},
      {"{\"a\":\n" + std::string(300, '[') + std::string(300, ']') + "}", 2, 256, "nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    nlohmann::json out = 5;
    JsonTextError error;
    EXPECT_FALSE(JsonText::Parse(c.text, out, error));
    EXPECT_TRUE(out.is_null());
    EXPECT_EQ(error.Place(), "line " + std::to_string(c.line) + ", column " + std::to_string(c.column));
    EXPECT_EQ(error.reason.rfind(c.reasonStart, 0), 0u) << error.reason;
    EXPECT_EQ(error.reason.find("[json.exception"), std::string::npos) << error.reason;
  }
}

TEST(JsonTextTest, NestingUpToTheLimitParsesAndBracketsInStringsDoNotCount) {
  nlohmann::json out;
  JsonTextError error;
  EXPECT_TRUE(JsonText::Parse(std::string(256, '[') + std::string(256, ']'), out, error)) << error.reason;
  EXPECT_TRUE(JsonText::Parse("[\"" + std::string(1000, '[') + "\\\"{\"]", out, error)) << error.reason;
  EXPECT_EQ(out[0].get<std::string>().size(), 1002u);
}

TEST(JsonTextTest, LargeButFiniteNumbersParse) {
  nlohmann::json out;
  JsonTextError error;
  ASSERT_TRUE(JsonText::Parse("[1e308, -1e308, 18446744073709551615, 1e-400]", out, error));
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].get<double>(), -1e308);
}

}  // namespace
