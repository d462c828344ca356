// The generated Pi extension and OpenCode plugin, type-checked against the
// agents' own published types (installed by scripts/setup into .cache/npm;
// skipped where they are absent).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "support/hook_server.h"
#include "support/script_env.h"

namespace qz_settings::testing {
namespace {

class AgentTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("QZ_TEST_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "QZ_TEST_SOURCE_DIR is not set";
    modules = fs::path(source).parent_path().parent_path() / ".cache" / "npm" / "node_modules";
    for (const char* needed : {"typescript/bin/tsc", "@mariozechner/pi-coding-agent/package.json",
                               "@opencode-ai/plugin/package.json", "typebox/package.json"}) {
      if (!fs::exists(modules / needed)) GTEST_SKIP() << "not installed: " << (modules / needed);
    }
    ::testing::internal::CaptureStderr();
    env.install();
    ::testing::internal::GetCapturedStderr();
    // Module resolution looks for node_modules beside the checked files.
    fs::create_directory_symlink(modules, env.tmp() / "node_modules");
  }

  void type_check(const std::string& entry, bool allow_js) {
    util::Json config = {{"compilerOptions",
                          {{"target", "ES2022"},
                           {"module", "ESNext"},
                           {"moduleResolution", "Bundler"},
                           {"noEmit", true},
                           {"strict", false},
                           {"skipLibCheck", true},
                           {"allowJs", allow_js},
                           {"checkJs", allow_js},
                           {"types", util::Json::array({"node"})}}},
                         {"files", util::Json::array({entry})}};
    ASSERT_TRUE(util::fs::write_atomic(env.tmp() / "tsconfig.json", config.dump()));
    auto result = env.run({"node", (modules / "typescript/bin/tsc").string(), "-p", (env.tmp() / "tsconfig.json").string()},
                          env.base_env(), std::nullopt, env.tmp(), std::chrono::seconds(120));
    EXPECT_EQ(result.code, 0) << result.out << result.err;
  }

  ScriptEnv env;
  fs::path modules;
};

TEST_F(AgentTypes, PiExtensionMatchesTheExtensionApi) {
  fs::copy_file(env.hooks() / "pi-quorvex.ts", env.tmp() / "pi-quorvex.ts");
  type_check("pi-quorvex.ts", false);
}

TEST_F(AgentTypes, OpenCodePluginIsAPlugin) {
  fs::copy_file(env.hooks() / "opencode" / "plugins" / "quorvex-notify.js", env.tmp() / "quorvex-notify.js");
  ASSERT_TRUE(util::fs::write_atomic(env.tmp() / "check.ts",
                                     "import type { Plugin } from \"@opencode-ai/plugin\";\n"
                                     "import { QuorvexNotifyPlugin } from \"./quorvex-notify.js\";\n"
                                     "export const check: Plugin = QuorvexNotifyPlugin;\n"));
  type_check("check.ts", true);
}

// The extension run in node with the Pi package's own runtime modules beside it.
TEST_F(AgentTypes, PiExtensionReportsTurnsWithLaunchScopedIds) {
  HookServer server;
  std::string extension = read_file(env.hooks() / "pi-quorvex.ts");
  extension = std::regex_replace(extension, std::regex("import type [^\n]*\n"), "");
  extension = std::regex_replace(extension, std::regex("\\(pi: ExtensionAPI\\)"), "(pi)");
  ASSERT_TRUE(util::fs::write_atomic(env.tmp() / "extension.mjs", extension));
  ASSERT_TRUE(util::fs::write_atomic(env.tmp() / "driver.mjs", R"JS(
const extension = (await import("./extension.mjs")).default;
const handlers = {};
const pi = { on: (name, handler) => { handlers[name] = handler; }, registerTool: () => {}, setSessionName: () => {} };
extension(pi);
let prefill = null;
const ctx = {
  hasUI: true,
  ui: { setEditorText: (text) => { prefill = text; }, setTitle: () => {} },
  sessionManager: { getSessionId: () => "ps-1", getSessionFile: () => "/s/ps-1.jsonl" },
};
await handlers.session_start({ reason: "startup" }, ctx);
const answer = await handlers.input({ text: "/compact" }, ctx);
await handlers.agent_start({}, ctx);
await handlers.agent_end({ messages: [] }, ctx);
await handlers.input({ text: "fix it" }, ctx);
await handlers.agent_start({}, ctx);
await handlers.tool_call({ toolCallId: "c1", toolName: "bash", input: { big: "x".repeat(40000) } }, ctx);
await handlers.agent_end({ messages: [{ role: "assistant", content: [{ type: "text", text: "all done" }] }] }, ctx);
await handlers.session_shutdown({}, ctx);
console.log(JSON.stringify({ answer, prefill, left: process.env.QUORVEX_PI_PREFILL ?? null }));
)JS"));
  auto vars = env.managed_env(server.port());
  vars["QUORVEX_PI_PREFILL"] = "draft text";
  vars["QUORVEX_HOOK_TOKEN"] = "pi-token";
  auto result = env.run({"node", (env.tmp() / "driver.mjs").string()}, vars, std::nullopt, env.tmp());
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(parse_json(result.out),
            parse_json(R"({"answer":{"action":"continue"},"prefill":"draft text","left":null})"));
  auto requests = server.wait_for(5);
  ASSERT_EQ(requests.size(), 5u);
  std::vector<util::Json> got;
  for (const auto& r : requests) got.push_back(parse_json(r.body));
  EXPECT_EQ(got[0]["eventType"], "sessionStart");
  EXPECT_EQ(got[0]["sessionId"], "ps-1");
  EXPECT_EQ(got[0]["piSessionId"], "ps-1");
  EXPECT_EQ(got[0]["sessionPath"], "/s/ps-1.jsonl");
  EXPECT_EQ(got[0]["env"], "release");
  EXPECT_EQ(got[0]["hookToken"], "pi-token");
  EXPECT_FALSE(requests[0].any_header_contains("pi-token"));
  EXPECT_EQ(got[1]["eventType"], "Start");
  EXPECT_EQ(got[1]["messageExcerpt"], "fix it");
  std::string start_id = got[1]["eventId"];
  EXPECT_TRUE(start_id.starts_with("pi-agent-start:")) << start_id;
  EXPECT_TRUE(start_id.ends_with(":2")) << start_id;
  EXPECT_EQ(got[2]["eventType"], "ToolActivity");
  EXPECT_EQ(got[2]["sourcePayload"], parse_json(R"({"hook_event_name":"tool_call","tool_name":"bash"})"));
  EXPECT_EQ(got[2]["turnId"], start_id);
  EXPECT_EQ(got[3]["eventType"], "AfterAgent");
  EXPECT_EQ(got[3]["eventId"], start_id + ":end");
  EXPECT_EQ(got[3]["messageExcerpt"], "all done");
  EXPECT_EQ(got[4]["eventType"], "session_end");
}

}  // namespace
}  // namespace qz_settings::testing
