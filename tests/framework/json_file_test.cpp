// Parsing within a nesting limit gives the tree and the refusals the library's own parse gives,
// and refuses a tree nested past the limit.
#include <gtest/gtest.h>

#include <string>

#include "libbrannock/json_file.hpp"

using nlohmann::json;

namespace {

// Builds level text nested exactly four deep: the root, the objects list, one object and its
// x_range. That is the limit the next test passes. The inner braces make an array, not an object,
// because their first item is a number.
std::string long_level(int objects) {
  json list = json::array();
  for (int i = 0; i < objects; ++i) list.push_back({{"x_range", {i, i + 1.5}}, {"y", 0}, {"sound", "bone_dust"}});
  return json{{"level_id", 1}, {"objects", list}}.dump();
}

TEST(ParseJson, GivesTheLibrarysTree) {
  const std::string texts[] = {
      "{}", "[]", "null", "-12", "18446744073709551615", "2.5e3", "\"\\u00e9t\\u00e9\"",
      R"({"b": [1, {"c": true, "d": null}], "a": {"x": "y"}, "a": 2})",  // a repeated key, as the library keeps it
      "[[[[1]]]]",  // at the limit given below
      long_level(20000),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    brannock::OrRefusal<json> parsed = brannock::parse_json(text, 4);
    ASSERT_TRUE(parsed) << parsed.reason();
    EXPECT_EQ(*parsed, json::parse(text));
    // The ordered tree is compared as dumped text, where the order of keys shows.
    brannock::OrRefusal<nlohmann::ordered_json> ordered = brannock::parse_json<nlohmann::ordered_json>(text, 4);
    ASSERT_TRUE(ordered) << ordered.reason();
    EXPECT_EQ(ordered->dump(), nlohmann::ordered_json::parse(text).dump());
  }
}

TEST(ParseJson, RefusesWhatTheLibraryRefusesAndDepthPastTheLimit) {
  const std::string damaged[] = {"", "[1, 2", R"({"a": })", "[1] x", "1e400", "nul", R"({"a" 1})"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    brannock::OrRefusal<json> parsed = brannock::parse_json(text, 3);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.refusal().kind(), brannock::Refusal::Kind::Damaged);
    // The base class is caught because 1e400 is refused as out of range, the others as syntax
    // errors. The reason must match the library's message word for word.
    try {
      const json taken = json::parse(text);
      ADD_FAILURE() << "the library took it: " << taken;
    } catch (const json::exception& e) {
      EXPECT_EQ(parsed.reason(), e.what());
    }
  }
  // Each reaches a fourth level. "[[[[" is also cut short, but the limit is passed before the text
  // ends. In the last, the closed {} must not count towards the depth of what follows.
  const std::string tooDeep[] = {"[[[[1]]]]", R"({"a": {"b": {"c": {}}}})", "[[[[", R"([{}, [[{"d": 1}]]])"};
  for (const std::string& text : tooDeep) {
    SCOPED_TRACE(text);
    brannock::OrRefusal<json> parsed = brannock::parse_json(text, 3);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.refusal().kind(), brannock::Refusal::Kind::TooDeep);
    EXPECT_EQ(parsed.reason(), "its data is nested more than 3 levels deep");
  }
}

}  // namespace
