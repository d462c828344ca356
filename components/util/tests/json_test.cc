#include "util/json.h"

#include <gtest/gtest.h>

#include "util/testing/temp_dir.h"

namespace util::json {
namespace {

TEST(Json, PrettyPrintsWithTwoSpacesInInsertionOrder) {
  Json doc;
  doc["version"] = 1;
  doc["active"] = Json::object();
  doc["projects"] = Json::array({"b", "a"});
  doc["name"] = "x";
  EXPECT_EQ(to_pretty(doc),
            "{\n"
            "  \"version\": 1,\n"
            "  \"active\": {},\n"
            "  \"projects\": [\n"
            "    \"b\",\n"
            "    \"a\"\n"
            "  ],\n"
            "  \"name\": \"x\"\n"
            "}");
  EXPECT_EQ(to_compact(doc), R"({"version":1,"active":{},"projects":["b","a"],"name":"x"})");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  Json doc = std::string("a\xff");
  EXPECT_EQ(to_compact(doc), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, ParseErrorsAreValues) {
  auto r = parse("{\"a\": ");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("invalid JSON: ")) << r.error().message();
  EXPECT_EQ(parse("[1, 2]").value().size(), 2u);
}

TEST(Json, FileRoundTrip) {
  util::testing::TempDir dir;
  Json doc = {{"k", "v"}};
  ASSERT_TRUE(write_file_atomic(dir / "x.json", doc));
  EXPECT_EQ(read_file(dir / "x.json").value(), doc);
  ASSERT_TRUE(fs::write_atomic(dir / "bad.json", "{nope"));
  auto bad = read_file(dir / "bad.json");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "failed to parse " + (dir / "bad.json").string());
}

}  // namespace
}  // namespace util::json
