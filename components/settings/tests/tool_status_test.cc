#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/tool_status.h"
#include "support/temp_home.h"
#include "util/fs.h"

namespace qz_settings::tool_status {
namespace {

TEST(ToolStatus, OneBadEntryKeepsTheOthers) {
  auto status = parse_tool_status(R"({"tools":{)"
                                  R"("git":{"installed":true,"last_checked":"2026-01-01T00:00:00Z","resolved_path":"/usr/bin/git"},)"
                                  R"("claude":{"installed":true},)"
                                  R"("gh":{"installed":false,"last_checked":"x","dismissed":true}},)"
                                  R"("onboarding_completed":true})");
  EXPECT_EQ(status.tools.size(), 2u);
  EXPECT_TRUE(status.tools.contains("git"));
  EXPECT_TRUE(status.tools.at("gh").dismissed);
  EXPECT_TRUE(status.onboarding_completed);
}

TEST(ToolStatus, BrokenFilesReadAsEmpty) {
  for (const char* text : {"", "{", "[1]", R"({"tools":{}} x)"}) {
    EXPECT_EQ(parse_tool_status(text), ToolStatusFile{}) << text;
  }
}

TEST(ToolStatus, SavedAtomicallyAndReadBack) {
  testing::TempHome home;
  EXPECT_EQ(load_tool_status(), ToolStatusFile{});
  ToolStatusFile status;
  status.tools["codex"] = {true, "2026-01-01T00:00:00Z", "/bin/codex", false};
  status.tools["grok"] = {false, "2026-01-01T00:00:00Z", std::nullopt, true};
  save_tool_status(status);
  EXPECT_EQ(load_tool_status(), status);
  auto text = util::fs::read_to_string(*tool_status_path());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "{\n  \"tools\": {\n    \"codex\": {\n      \"installed\": true,\n      \"last_checked\": "
            "\"2026-01-01T00:00:00Z\",\n      \"resolved_path\": \"/bin/codex\"\n    },\n    \"grok\": {\n      "
            "\"installed\": false,\n      \"last_checked\": \"2026-01-01T00:00:00Z\",\n      \"dismissed\": true\n    "
            "}\n  },\n  \"onboarding_completed\": false\n}");
}

}  // namespace
}  // namespace qz_settings::tool_status
