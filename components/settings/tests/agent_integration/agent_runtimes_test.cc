// The generated OpenCode plugin and Hermes hook proxy run in their real
// runtimes (node and python3) against stand-ins of the agents' own APIs.
#include <gtest/gtest.h>

#include "fake_agent.h"
#include "support/hook_server.h"

namespace qz_settings::testing {
namespace {

class AgentRuntimes : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    env.install();
    ::testing::internal::GetCapturedStderr();
  }
  std::vector<util::Json> payloads(size_t count) {
    std::vector<util::Json> out;
    for (const auto& r : server.wait_for(count)) out.push_back(parse_json(r.body));
    return out;
  }
  ScriptEnv env;
  HookServer server;
};

TEST_F(AgentRuntimes, OpenCodePluginReportsRootSessionTurns) {
  fs::path plugin = env.hooks() / "opencode" / "plugins" / "quorvex-notify.js";
  fs::path driver = env.tmp() / "driver.mjs";
  ASSERT_TRUE(util::fs::write_atomic(driver, R"JS(
import { spawnSync } from "node:child_process";
const { QuorvexNotifyPlugin } = await import(process.argv[2]);
// The shell helper: interpolated values stay single arguments.
const $ = (strings, ...values) => {
  const argv = [];
  strings.forEach((s, i) => {
    argv.push(...s.split(/\s+/).filter(Boolean));
    if (i < values.length) argv.push(String(values[i]));
  });
  return { quiet: async () => { spawnSync(argv[0], argv.slice(1), { stdio: "ignore" }); } };
};
const context = { $, directory: process.cwd(), worktree: process.cwd() };
const hooks = await QuorvexNotifyPlugin(context);
if (Object.keys(await QuorvexNotifyPlugin(context)).length) throw new Error("loaded twice");
const ev = (type, properties) => hooks.event({ event: { type, properties } });
await ev("session.created", { info: { id: "root" } });
await ev("session.created", { info: { id: "child", parentID: "root" } });
await ev("session.status", { sessionID: "root", status: { type: "busy" } });
await ev("session.status", { sessionID: "root", status: "busy" });
await ev("session.status", { sessionID: "child", status: { type: "busy" } });
await ev("session.idle", { sessionID: "child" });
await ev("session.status", { sessionID: "root", status: { type: "idle" } });
await ev("session.idle", { sessionID: "root" });
await ev("message.created", { message: { role: "user", content: [{ type: "text", text: "/review now" }] } });
await ev("session.status", { sessionID: "root", status: { type: "busy" } });
await ev("session.status", { sessionID: "root", status: { type: "busy" } });
await ev("permission.asked", { sessionID: "root" });
await ev("question.asked", { id: "q-1", sessionID: "root", questions: [{ question: "Which one?" }] });
await hooks["permission.ask"]({ id: "p-2", permission: "bash" }, { status: "allow" });
await hooks.stop({ sessionID: "root" });
)JS"));
  auto vars = env.managed_env(server.port());
  auto result = env.run({"node", driver.string(), "file://" + plugin.string()}, vars);
  ASSERT_EQ(result.code, 0) << result.err;
  auto got = payloads(6);
  ASSERT_EQ(got.size(), 6u);
  std::vector<std::string> types;
  for (const auto& p : got) types.push_back(p["eventType"]);
  EXPECT_EQ(types, (std::vector<std::string>{"Start", "Stop", "Start", "PermissionRequest", "UserInputRequested", "Stop"}));
  EXPECT_EQ(got[0]["sessionId"], "root");
  EXPECT_EQ(got[3]["messageExcerpt"], "Permission requested");
  EXPECT_EQ(got[4]["messageExcerpt"], "Which one?");
  EXPECT_EQ(got[4]["eventId"], "q-1");
  EXPECT_EQ(parse_json(got[4]["sourcePayload"].get<std::string>())["id"], "q-1");
  EXPECT_EQ(server.wait_for(7, std::chrono::milliseconds(300)).size(), 6u);
}

TEST_F(AgentRuntimes, HermesHookDispatchIsPatchedInEveryPythonProcess) {
  fs::path package = env.tmp() / "site" / "hermes_cli";
  fs::create_directories(package);
  ASSERT_TRUE(util::fs::write_atomic(package / "__init__.py", ""));
  ASSERT_TRUE(util::fs::write_atomic(package / "plugins.py", R"PY(
class PluginManager:
    def has_hook(self, name):
        return False

    def invoke_hook(self, name, *args, **kwargs):
        if name == "boom":
            raise RuntimeError("hermes' own failure")
        return "called " + name
)PY"));
  write_executable(env.real_bin() / "hermes", R"PY(#!/usr/bin/python3
import os, sys
import hermes_cli.plugins as plugins
manager = plugins.PluginManager()
with open(os.environ["FAKE_OUT"] + ".result", "w") as out:
    print(manager.has_hook("post_tool_call"), manager.has_hook("other"), file=out)
    print(manager.invoke_hook("pre_approval_request", session_id="20260101_120000_abcdef12", turn_id=7), file=out)
    print(manager.invoke_hook("unmapped_hook"), file=out)
)PY");
  auto vars = env.managed_env(server.port());
  vars["PYTHONPATH"] = (env.tmp() / "site").string();
  vars["FAKE_OUT"] = (env.tmp() / "fake").string();
  vars["HERMES_HOME"] = (env.tmp() / "hermes-home").string();
  auto result = env.run({(env.bin() / "hermes").string(), "--resume", "not-an-id"}, vars);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(read_file(env.tmp() / "fake.result"), "True False\ncalled pre_approval_request\ncalled unmapped_hook\n");
  auto got = payloads(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["eventType"], "PermissionRequest");
  EXPECT_EQ(got[0]["sessionId"], "20260101_120000_abcdef12");
  EXPECT_EQ(got[0]["turnId"], "7");
  EXPECT_EQ(got[1]["eventType"], "session_end");
  EXPECT_FALSE(got[1].contains("sessionId"));
  // The proxy folder is gone after the wrapper exits.
  for (const auto& e : fs::directory_iterator(env.tmp())) {
    EXPECT_FALSE(e.path().filename().string().starts_with("quorvex-hermes-proxy-")) << e.path();
  }
}

TEST_F(AgentRuntimes, HermesDropsOldManagedHooksFromTheUserConfig) {
  write_executable(env.real_bin() / "hermes", "#!/bin/sh\nexit 0\n");
  fs::path home = env.tmp() / "hermes-home";
  fs::create_directories(home);
  const std::string before =
      "hooks:\n"
      "  # BEGIN Quorvex-managed Hermes hook\n"
      "  on_session_end:\n"
      "    - command: old\n"
      "  # END Quorvex-managed Hermes hook\n"
      "  on_session_start:\n"
      "    # left empty\n"
      "\n"
      "  pre_llm_call:  # mine\n"
      "    - command: my-own-hook\n"
      "model: x\n";
  ASSERT_TRUE(util::fs::write_atomic(home / "config.yaml", before, {.mode = 0640}));
  auto vars = env.managed_env(server.port());
  vars["HERMES_HOME"] = home.string();
  env.run({(env.bin() / "hermes").string()}, vars);
  EXPECT_EQ(read_file(home / "config.yaml"),
            "hooks:\n"
            "  pre_llm_call:  # mine\n"
            "    - command: my-own-hook\n"
            "model: x\n");
  EXPECT_EQ(mode_of(home / "config.yaml"), 0640u);
}

}  // namespace
}  // namespace qz_settings::testing
