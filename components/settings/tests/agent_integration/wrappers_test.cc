// The agent wrappers run for real: fake agent programs behind the wrapper
// folder on PATH do with the injected configuration what the real programs
// do, and the hook events reach a recording hook server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "fake_agent.h"
#include "settings/shell_hooks.h"
#include "support/hook_server.h"
#include "util/process.h"

namespace qz_settings::testing {
namespace {

constexpr const char* kLaunchOnly[] = {
    "QUORVEX_COPILOT_SESSION_INSTRUCTIONS", "QUORVEX_PI_SESSION_INSTRUCTIONS",
    "QUORVEX_OPENCODE_SESSION_INSTRUCTIONS", "QUORVEX_ANTIGRAVITY_SESSION_INSTRUCTIONS",
    "QUORVEX_CURSOR_SESSION_INSTRUCTIONS",  "QUORVEX_KIRO_SESSION_INSTRUCTIONS",
    "QUORVEX_GROK_SESSION_INSTRUCTIONS",    "QUORVEX_CODEX_SKIP_SESSION_WATCHER",
    "QUORVEX_PI_PREFILL"};

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    env.install();
    ::testing::internal::GetCapturedStderr();
  }

  fs::path out() const { return env.tmp() / "fake"; }

  RunResult wrapper(const std::string& name, const std::vector<std::string>& args,
                    std::map<std::string, std::string> vars, const std::string& script = "") {
    vars["FAKE_OUT"] = out().string();
    if (!script.empty()) vars["FAKE_SCRIPT"] = script;
    std::vector<std::string> argv{(env.bin() / name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return env.run(argv, vars);
  }

  std::map<std::string, std::string> managed() { return env.managed_env(server.port()); }

  std::vector<std::string> event_types(size_t count) {
    std::vector<std::string> out;
    for (const auto& r : server.wait_for(count)) out.push_back(parse_json(r.body).value("eventType", ""));
    return out;
  }

  ScriptEnv env;
  HookServer server;
};

TEST_F(Wrappers, OutsideTheApplicationEveryWrapperIsThePlainProgram) {
  const std::vector<std::string> args{"a b", "", "$HOME", "--settings", "x"};
  for (std::string_view name : shell_hooks::wrapped_command_names()) {
    install_fake_agent(env, std::string(name));
    auto vars = env.base_env();
    vars["QUORVEX_TERMINAL_ID"] = "inherited";
    vars["QUORVEX_WORKTREE_PATH"] = env.work().string();
    for (const char* launch_only : kLaunchOnly) vars[launch_only] = "secret";
    vars["FAKE_EXIT"] = "7";
    auto result = wrapper(std::string(name), args, vars);
    EXPECT_EQ(result.code, 7) << name << result.err;
    EXPECT_EQ(recorded_args(out()), args) << name;
    auto seen = recorded_env(out());
    for (const char* launch_only : kLaunchOnly) EXPECT_FALSE(seen.contains(launch_only)) << name << " " << launch_only;
    EXPECT_EQ(seen["QUORVEX_TERMINAL_ID"], "inherited");
    fs::remove(env.real_bin() / name);
  }
  EXPECT_TRUE(server.wait_for(1, std::chrono::milliseconds(200)).empty());
}

TEST_F(Wrappers, AMissingProgramEndsWith127AfterAskingTheLoginShellOnce) {
  fs::path counter = env.tmp() / "login-count";
  ASSERT_TRUE(util::fs::write_atomic(env.home() / ".bash_profile", "echo login >> \"" + counter.string() + "\"\n"));
  auto vars = env.managed_env(server.port());
  vars["PATH"] = env.bin().string() + ":/usr/bin:/bin";
  auto result = wrapper("claude", {}, vars);
  EXPECT_EQ(result.code, 127);
  EXPECT_NE(result.err.find("Quorvex: claude not found in PATH. Install it and ensure it is on PATH, then retry."),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_file(counter), "login\n");
}

TEST_F(Wrappers, ClaudeRunsItsHooksFromTheSettingsAndReportsTheEnd) {
  install_fake_agent(env, "claude");
  const std::string script = R"SH(
settings=""
while [ $# -gt 0 ]; do
  case "$1" in --settings) settings="$2"; shift 2 ;; *) shift ;; esac
done
cmd="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["hooks"]["UserPromptSubmit"][0]["hooks"][0]["command"])' "$settings")"
printf '%s' '{"hook_event_name":"UserPromptSubmit","session_id":"c-1","prompt":"hello there"}' | sh -c "$cmd"
exit 3
)SH";
  auto result = wrapper("claude", {"--resume", "c-1"}, managed(), script);
  EXPECT_EQ(result.code, 3) << result.err;
  auto args = recorded_args(out());
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--settings");
  EXPECT_EQ(args[1], (env.hooks() / "claude-settings.json").string());
  EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.end()), (std::vector<std::string>{"--resume", "c-1"}));
  auto requests = server.wait_for(2);
  ASSERT_EQ(requests.size(), 2u);
  util::Json start = parse_json(requests[0].body);
  EXPECT_EQ(start["eventType"], "Start");
  EXPECT_EQ(start["messageExcerpt"], "hello there");
  EXPECT_EQ(start["sessionId"], "c-1");
  EXPECT_EQ(parse_json(requests[1].body)["eventType"], "session_end");
}

TEST_F(Wrappers, TermReachesTheProgramAndTheSessionEndIsReported) {
  install_fake_agent(env, "gemini");
  auto vars = managed();
  vars["FAKE_OUT"] = out().string();
  vars["FAKE_SCRIPT"] = R"SH(
trap 'echo term > "$FAKE_OUT.signal"; exit 0' TERM
echo ready > "$FAKE_OUT.ready"
while :; do sleep 0.05; done
)SH";
  util::process::Command command((env.bin() / "gemini").string());
  command.clear_env = true;
  for (const auto& [k, v] : vars) command.set_env(k, v);
  command.current_dir(env.work());
  command.stdout_mode = util::process::Stdio::Null;
  command.stderr_mode = util::process::Stdio::Null;
  auto child = util::process::spawn(command);
  ASSERT_TRUE(child);
  for (int i = 0; i < 400 && !fs::exists(out().string() + ".ready"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out().string() + ".ready"));
  ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
  auto status = child->wait(std::chrono::seconds(10));
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((*status)->code, 143);
  EXPECT_EQ(read_file(out().string() + ".signal"), "term\n");
  EXPECT_EQ(event_types(1), (std::vector<std::string>{"session_end"}));
}

TEST_F(Wrappers, CodexGetsItsNotifyProgramAndTheSessionLogWatcher) {
  install_fake_agent(env, "codex");
  const std::string script = R"SH(
for a in "$@"; do case "$a" in notify=*) notify_arg="$a" ;; esac; done
notify_path="$(python3 -c 'import sys,tomllib; print(tomllib.loads(sys.argv[1])["notify"][1])' "$notify_arg")"
printf '%s\n' '{"ts":1,"dir":"to_tui","kind":"insert_history_cell"}' >> "$CODEX_TUI_SESSION_LOG_PATH"
printf '%s\n' '{"ts":2,"dir":"from_tui","kind":"op","payload":{"UserTurn":{"items":[{"text":"build the thing"}]}}}' >> "$CODEX_TUI_SESSION_LOG_PATH"
for i in $(seq 100); do [ -s "$FAKE_OUT.started" ] && break; sleep 0.05; done
bash "$notify_path" '{"type":"agent-turn-complete","thread-id":"th-1","turn-id":"turn-1"}'
)SH";
  auto vars = managed();
  vars["CODEX_THREAD_ID"] = "th-1";
  std::thread release([&] {
    server.wait_for(1);
    (void)util::fs::write_atomic(out().string() + ".started", "1");
  });
  auto result = wrapper("codex", {"exec", "hi"}, vars, script);
  release.join();
  EXPECT_EQ(result.code, 0) << result.err;
  auto args = recorded_args(out());
  ASSERT_GE(args.size(), 4u);
  EXPECT_EQ(args[0], "-c");
  EXPECT_EQ(args[2], "-c");
  EXPECT_EQ(args[3], "tui.notifications=[]");
  auto seen = recorded_env(out());
  EXPECT_EQ(seen["QUORVEX_CODEX_WATCHER_ACTIVE"], "1");
  EXPECT_EQ(seen["CODEX_TUI_RECORD_SESSION"], "1");
  EXPECT_FALSE(fs::exists(seen["CODEX_TUI_SESSION_LOG_PATH"]));
  auto requests = server.wait_for(3);
  ASSERT_EQ(requests.size(), 3u);
  util::Json start = parse_json(requests[0].body);
  EXPECT_EQ(start["eventType"], "Start");
  EXPECT_EQ(start["messageExcerpt"], "build the thing");
  EXPECT_EQ(parse_json(requests[1].body)["eventType"], "AfterAgent");
  EXPECT_EQ(parse_json(requests[2].body)["eventType"], "session_end");
}

TEST_F(Wrappers, CodexAppServerAndSkippedWatcherRunWithoutALog) {
  install_fake_agent(env, "codex");
  wrapper("codex", {"app-server"}, managed());
  auto seen = recorded_env(out());
  EXPECT_FALSE(seen.contains("CODEX_TUI_RECORD_SESSION"));
  EXPECT_EQ(recorded_args(out()).size(), 5u);

  auto vars = managed();
  vars["QUORVEX_CODEX_SKIP_SESSION_WATCHER"] = "1";
  wrapper("codex", {}, vars);
  seen = recorded_env(out());
  EXPECT_FALSE(seen.contains("CODEX_TUI_RECORD_SESSION"));
  EXPECT_FALSE(seen.contains("QUORVEX_CODEX_SKIP_SESSION_WATCHER"));
  std::vector<std::string> logs;
  for (const auto& e : fs::directory_iterator(env.tmp())) {
    if (e.path().filename().string().starts_with("quorvex-codex-session-")) logs.push_back(e.path());
  }
  EXPECT_TRUE(logs.empty());
}

TEST_F(Wrappers, CodexWatcherTellsSlashCommandsFromPathsInPrompts) {
  install_fake_agent(env, "codex");
  const std::string script = R"SH(
printf '%s\n' '{"dir":"from_tui","kind":"op","UserTurn":{"items":[{"text":"/review the diff"}]}}' >> "$CODEX_TUI_SESSION_LOG_PATH"
printf '%s\n' '{"dir":"from_tui","kind":"op","UserTurn":{"items":[{"text":"/tmp/x is broken"}]}}' >> "$CODEX_TUI_SESSION_LOG_PATH"
printf '%s\n' '{"dir":"to_tui","kind":"app_event","variant":"CommitTick"}' >> "$CODEX_TUI_SESSION_LOG_PATH"
for i in $(seq 100); do [ -s "$FAKE_OUT.seen" ] && break; sleep 0.05; done
)SH";
  std::thread release([&] {
    server.wait_for(3);
    (void)util::fs::write_atomic(out().string() + ".seen", "1");
  });
  wrapper("codex", {}, managed(), script);
  release.join();
  EXPECT_EQ(event_types(4), (std::vector<std::string>{"Stop", "Start", "ToolActivity", "session_end"}));
}

TEST_F(Wrappers, CursorNotifyCallsTheEndpointWithAGetAndAnswersSessionStart) {
  auto vars = managed();
  vars["QUORVEX_HOOK_TOKEN"] = "cursor-token";
  vars["QUORVEX_CURSOR_SESSION_INSTRUCTIONS"] = "Use \"qz\"\nplease";
  fs::path script = env.hooks() / "cursor-notify.sh";
  auto prompt = env.run({"bash", script.string()}, vars,
                        R"({"hook_event_name":"beforeSubmitPrompt","conversation_id":"cv-1","generation_id":"g-1","prompt":"do it & more","workspace_roots":["/w"]})");
  EXPECT_EQ(prompt.out, "");
  auto requests = server.wait_for(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_FALSE(requests[0].any_header_contains("cursor-token"));
  auto query = requests[0].query();
  EXPECT_EQ(query["hookToken"], "cursor-token");
  EXPECT_EQ(query["eventType"], "Start");
  EXPECT_EQ(query["env"], "release");
  EXPECT_EQ(query["version"], "7");
  EXPECT_EQ(query["terminalId"], "term-1");
  EXPECT_EQ(query["sessionId"], "cv-1");
  EXPECT_EQ(query["eventId"], "g-1");
  EXPECT_EQ(query["turnId"], "g-1");
  EXPECT_EQ(query["messageExcerpt"], "do it & more");
  EXPECT_FALSE(query.contains("worktreePath"));

  auto start = env.run({"bash", script.string()}, vars, R"({"hook_event_name":"sessionStart","session_id":"s"})");
  EXPECT_EQ(parse_json(start.out), (util::Json{{"continue", true}, {"additional_context", "Use \"qz\" please"}}));
  auto ignored = env.run({"bash", script.string()}, vars, R"({"hook_event_name":"sessionEnd"})");
  EXPECT_EQ(ignored.code, 0);
  auto nameless = env.run({"bash", script.string()}, vars, R"({"other":"x"})");
  EXPECT_EQ(nameless.code, 0);
  EXPECT_EQ(server.wait_for(3, std::chrono::milliseconds(500)).size(), 2u);
}

TEST_F(Wrappers, TwoCursorLaunchesInOneWorktreeKeepTheirOwnRules) {
  install_fake_agent(env, "cursor-agent");
  ASSERT_EQ(env.run({"git", "init", "-q"}, env.base_env()).code, 0);
  const std::string script = R"SH(
ls .cursor/rules > "$FAKE_OUT.rules-$QUORVEX_TERMINAL_ID"
echo up > "$FAKE_OUT.up-$QUORVEX_TERMINAL_ID"
for i in $(seq 200); do [ -e "$FAKE_OUT.go-$QUORVEX_TERMINAL_ID" ] && break; sleep 0.05; done
)SH";
  auto launch = [&](const std::string& id) {
    auto vars = managed();
    vars["QUORVEX_TERMINAL_ID"] = id;
    vars["QUORVEX_CURSOR_SESSION_INSTRUCTIONS"] = "context of " + id;
    return wrapper("cursor-agent", {}, vars, script);
  };
  auto wait_file = [&](const std::string& path) {
    for (int i = 0; i < 400 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  std::thread first([&] { launch("one"); });
  wait_file(out().string() + ".up-one");
  std::thread second([&] { launch("two"); });
  wait_file(out().string() + ".up-two");
  fs::path rules = env.work() / ".cursor" / "rules";
  EXPECT_EQ(read_file(rules / "quorvex-managed-one.mdc"),
            "---\ndescription: Quorvex session context\nalwaysApply: true\n---\ncontext of one\n");
  (void)util::fs::write_atomic(out().string() + ".go-one", "1");
  first.join();
  EXPECT_FALSE(fs::exists(rules / "quorvex-managed-one.mdc"));
  EXPECT_TRUE(fs::exists(rules / "quorvex-managed-two.mdc"));
  (void)util::fs::write_atomic(out().string() + ".go-two", "1");
  second.join();
  EXPECT_FALSE(fs::exists(rules / "quorvex-managed-two.mdc"));
  auto status = env.run({"git", "status", "--porcelain", "--untracked-files=all"}, env.base_env());
  EXPECT_EQ(status.out.find(".cursor"), std::string::npos) << status.out;
}

TEST_F(Wrappers, CopilotRunsItsPluginHooksAndOrdersInstructionFolders) {
  install_fake_agent(env, "copilot");
  const std::string script = R"SH(
plugin="$2"
cmd="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]+"/hooks.json"))["hooks"]["userPromptSubmitted"][0]["bash"])' "$plugin")"
printf '%s' '{"prompt":"write tests","sessionId":"cp-1"}' | sh -c "$cmd"
cmd="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]+"/hooks.json"))["hooks"]["preToolUse"][0]["bash"])' "$plugin")"
printf '%s' 'not json' | sh -c "$cmd"
)SH";
  auto vars = managed();
  vars["COPILOT_CUSTOM_INSTRUCTIONS_DIRS"] = "/user/dir";
  vars["QUORVEX_COPILOT_SESSION_INSTRUCTIONS"] = "launch context";
  auto result = wrapper("copilot", {"-p", "x"}, vars, script);
  EXPECT_EQ(result.code, 0) << result.err;
  auto args = recorded_args(out());
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--plugin-dir");
  EXPECT_EQ(args[1], (env.hooks() / "copilot-plugin").string());
  auto seen = recorded_env(out());
  EXPECT_FALSE(seen.contains("QUORVEX_COPILOT_SESSION_INSTRUCTIONS"));
  std::string dirs = seen["COPILOT_CUSTOM_INSTRUCTIONS_DIRS"];
  std::string static_dir = (env.hooks() / "copilot-instructions").string();
  size_t comma = dirs.find(',');
  ASSERT_NE(comma, std::string::npos);
  std::string temp = dirs.substr(0, comma);
  EXPECT_EQ(dirs.substr(comma + 1), static_dir + ",/user/dir");
  EXPECT_FALSE(fs::exists(temp)) << "the launch's instructions folder is removed on exit";
  auto requests = server.wait_for(2);
  ASSERT_EQ(requests.size(), 2u);
  util::Json start = parse_json(requests[0].body);
  EXPECT_EQ(start["eventType"], "Start");
  EXPECT_EQ(start["sessionId"], "cp-1");
  util::Json permission = parse_json(requests[1].body);
  EXPECT_EQ(permission["eventType"], "PermissionRequest");
  // Text that is not JSON travels as the raw source payload.
  EXPECT_EQ(permission["sourcePayload"], "not json");
}

TEST_F(Wrappers, DroidHooksPrintOnlyTheSuppressReply) {
  install_fake_agent(env, "droid");
  const std::string script = R"SH(
settings="${1#--settings=}"
cmd="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["hooks"]["UserPromptSubmit"][0]["hooks"][0]["command"])' "$settings")"
printf '%s' '{"hook_event_name":"UserPromptSubmit","prompt":"go"}' | sh -c "$cmd" > "$FAKE_OUT.hook-stdout"
)SH";
  wrapper("droid", {"chat"}, managed(), script);
  EXPECT_EQ(read_file(out().string() + ".hook-stdout"), "{\"suppressOutput\":true}\n");
  EXPECT_EQ(recorded_args(out()),
            (std::vector<std::string>{"--settings=" + (env.hooks() / "droid-settings.json").string(), "chat"}));
  EXPECT_EQ(event_types(1), (std::vector<std::string>{"Start"}));

  wrapper("droid", {"--settings=/mine.json", "chat"}, managed());
  EXPECT_EQ(recorded_args(out()), (std::vector<std::string>{"--settings=/mine.json", "chat"}));
}

TEST_F(Wrappers, GeminiReadsItsSystemSettings) {
  install_fake_agent(env, "gemini");
  const std::string script = R"SH(
cmd="$(python3 -c 'import json,os; print(json.load(open(os.environ["GEMINI_CLI_SYSTEM_SETTINGS_PATH"]))["hooks"]["BeforeAgent"][0]["hooks"][0]["command"])')"
printf '%s' '{"hook_event_name":"BeforeAgent","prompt":"p"}' | sh -c "$cmd"
)SH";
  wrapper("gemini", {}, managed(), script);
  EXPECT_EQ(event_types(2), (std::vector<std::string>{"Start", "session_end"}));
}

TEST_F(Wrappers, GrokHooksActOnlyInsideTheApplication) {
  install_fake_agent(env, "grok");
  std::string command =
      parse_json(read_file(env.home() / ".grok" / "hooks" / "quorvex.json"))["hooks"]["Stop"][0]["hooks"][0]["command"];
  auto outside = env.base_env();
  outside["QUORVEX_PORT"] = std::to_string(server.port());
  outside["GROK_WORKSPACE_ROOT"] = env.work().string();
  EXPECT_EQ(env.run({"sh", "-c", command}, outside, R"({"hook_event_name":"Stop"})").code, 0);
  EXPECT_TRUE(server.wait_for(1, std::chrono::milliseconds(300)).empty());
  auto inside = managed();
  inside["QUORVEX_TERMINAL_ID"] = "";
  inside["GROK_HOOK_EVENT"] = "Stop";
  inside["GROK_WORKSPACE_ROOT"] = env.work().string();
  EXPECT_EQ(env.run({"sh", "-c", command}, inside, "{}").code, 0);
  EXPECT_EQ(event_types(1), (std::vector<std::string>{"Stop"}));

  auto vars = managed();
  vars["QUORVEX_GROK_SESSION_INSTRUCTIONS"] = "rules text";
  wrapper("grok", {"-p", "x"}, vars);
  EXPECT_EQ(recorded_args(out()), (std::vector<std::string>{"--rules", "rules text", "-p", "x"}));
  EXPECT_FALSE(recorded_env(out()).contains("QUORVEX_GROK_SESSION_INSTRUCTIONS"));
}

TEST_F(Wrappers, GrokLegacyRegistrationIsRemoved) {
  fs::path grok = env.home() / ".grok";
  fs::create_directories(grok / "quorvex-hooks");
  std::string legacy = fs::canonical(grok / "quorvex-hooks").string();
  ASSERT_TRUE(util::fs::write_atomic(grok / "hooks-paths", legacy + "\n/other/dir\n"));
  ::testing::internal::CaptureStderr();
  env.install();
  EXPECT_EQ(read_file(grok / "hooks-paths"), "/other/dir\n");
  ASSERT_TRUE(util::fs::write_atomic(grok / "hooks-paths", "  " + legacy + "  \r\n"));
  env.install();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(grok / "hooks-paths"), "");
}

TEST_F(Wrappers, KiroAgentFileAndArguments) {
  install_fake_agent(env, "kiro-cli");
  const std::string script = R"SH(
file="$(ls .kiro/agents/quorvex-managed-*.json)"
cp "$file" "$FAKE_OUT.agent"
cmd="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["hooks"]["stop"][0]["command"])' "$file")"
printf '%s' '{"hook_event_name":"stop"}' | sh -c "$cmd" > "$FAKE_OUT.hook-stdout"
)SH";
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const std::string name = "Quorvex-term-1";
  const Case cases[] = {
      {{}, {"chat", "--agent", name}},
      {{"chat", "--trust-all-tools"}, {"chat", "--agent", name, "--trust-all-tools"}},
      {{"-v", "chat"}, {"-v", "chat", "--agent", name}},
      {{"--agent=mine"}, {"--agent=mine"}},
      {{"settings", "list"}, {"settings", "list"}},
  };
  auto vars = managed();
  vars["QUORVEX_KIRO_SESSION_INSTRUCTIONS"] = "hidden \"context\"";
  for (const Case& c : cases) {
    wrapper("kiro-cli", c.in, vars, script);
    EXPECT_EQ(recorded_args(out()), c.out);
  }
  util::Json agent = parse_json(read_file(out().string() + ".agent"));
  EXPECT_EQ(agent["name"], name);
  EXPECT_EQ(agent["prompt"], "hidden \"context\"");
  EXPECT_EQ(agent["allowedTools"], util::Json::array({"@builtin", "@*"}));
  EXPECT_EQ(read_file(out().string() + ".hook-stdout"), "");
  EXPECT_FALSE(fs::exists(env.work() / ".kiro" / "agents" / "quorvex-managed-term-1.json"));
  EXPECT_FALSE(recorded_env(out()).contains("QUORVEX_KIRO_SESSION_INSTRUCTIONS"));
  auto types = event_types(10);
  EXPECT_EQ(std::count(types.begin(), types.end(), "Stop"), 5);
  EXPECT_EQ(std::count(types.begin(), types.end(), "session_end"), 5);
}

TEST_F(Wrappers, PiLoadsTheExtensionFirst) {
  install_fake_agent(env, "pi");
  install_fake_agent(env, "omp");
  auto vars = managed();
  vars["QUORVEX_PI_SESSION_INSTRUCTIONS"] = "be brief";
  fs::path session = env.tmp() / "new-dir" / "s.jsonl";
  wrapper("pi", {"--session", session.string(), "hello"}, vars);
  EXPECT_EQ(recorded_args(out()),
            (std::vector<std::string>{"-e", (env.hooks() / "pi-quorvex.ts").string(), "--append-system-prompt",
                                      "be brief", "--session", session.string(), "hello"}));
  EXPECT_TRUE(fs::is_directory(session.parent_path()));
  auto seen = recorded_env(out());
  EXPECT_EQ(seen["QUORVEX_PI_PREFILL"], "");
  EXPECT_FALSE(seen.contains("QUORVEX_PI_SESSION_INSTRUCTIONS"));
  wrapper("omp", {}, managed());
  EXPECT_EQ(recorded_args(out()), (std::vector<std::string>{"-e", (env.hooks() / "pi-quorvex.ts").string()}));
  EXPECT_EQ(event_types(2), (std::vector<std::string>{"session_end", "session_end"}));
}

TEST_F(Wrappers, OpenCodeGetsItsConfigFolderAndLaunchInstructions) {
  install_fake_agent(env, "opencode");
  const std::string script = R"SH(
python3 -c 'import json,os; c=json.loads(os.environ["OPENCODE_CONFIG_CONTENT"]); print(open(c["instructions"][0]).read(), end="")' > "$FAKE_OUT.instructions"
)SH";
  auto vars = managed();
  vars.erase("QUORVEX_TERMINAL_ID");  // an attached server has only its worktree
  vars["QUORVEX_OPENCODE_SESSION_INSTRUCTIONS"] = "say \"hi\"";
  wrapper("opencode", {"serve"}, vars, script);
  auto seen = recorded_env(out());
  EXPECT_EQ(seen["OPENCODE_CONFIG_DIR"], (env.hooks() / "opencode").string());
  EXPECT_FALSE(seen.contains("QUORVEX_OPENCODE_SESSION_INSTRUCTIONS"));
  EXPECT_EQ(read_file(out().string() + ".instructions"), "say \"hi\"\n");
  util::Json content = parse_json(seen["OPENCODE_CONFIG_CONTENT"]);
  EXPECT_EQ(content["plugin"][0], parse_json(read_file(env.hooks() / "opencode" / "opencode.json"))["plugin"][0]);
  EXPECT_FALSE(fs::exists(content["instructions"][0].get<std::string>()));
  EXPECT_EQ(event_types(1), (std::vector<std::string>{"session_end"}));

  vars["OPENCODE_CONFIG_DIR"] = "/users/own/config";
  wrapper("opencode", {}, vars);
  EXPECT_EQ(recorded_env(out())["OPENCODE_CONFIG_DIR"], "/users/own/config");
}

TEST_F(Wrappers, CopilotAdapterIgnoresUnknownHooks) {
  auto result = env.run({"bash", (env.hooks() / "copilot-notify.sh").string(), "somethingElse"}, managed(), "{}");
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(server.wait_for(1, std::chrono::milliseconds(300)).empty());
}

TEST_F(Wrappers, CodexTabTitleNamesTheWindowAfterTheTask) {
  write_executable(env.real_bin() / "alacritty", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$FAKE_OUT.alacritty\"\n");
  auto vars = env.base_env();
  vars["CODEX_HOME"] = (env.tmp() / "codex-home").string();
  vars["CODEX_TAB_TITLE_DEBUG"] = "1";
  vars["ALACRITTY_WINDOW_ID"] = "5";
  vars["FAKE_OUT"] = out().string();
  fs::path script = env.hooks() / "codex-tab-title.sh";
  auto title_for = [&](const std::string& thread, const std::string& message) {
    util::Json payload = {{"type", "agent-turn-complete"},
                          {"thread-id", thread},
                          {"input-messages", util::Json::array({message})}};
    EXPECT_EQ(env.run({"bash", script.string(), payload.dump()}, vars).code, 0);
  };
  title_for("th-1", "Sure! Please can you fix the login form. Then add tests");
  util::Json state = parse_json(read_file(env.tmp() / "codex-home" / "tab-titles.json"));
  EXPECT_EQ(state["th-1"], "fix the login form");
  EXPECT_EQ(state["__window_titles"]["5"], "fix the login form");
  EXPECT_NE(read_file(out().string() + ".alacritty").find("window.title=fix the login form"), std::string::npos);

  title_for("th-2", std::string(40, 'w'));
  state = parse_json(read_file(env.tmp() / "codex-home" / "tab-titles.json"));
  EXPECT_EQ(state["th-2"], std::string(29, 'w') + "...");

  title_for("th-3", "Done");
  title_for("th-1", "login form fixes");
  std::string log = read_file(env.tmp() / "codex-home" / "tab-title-debug.log");
  EXPECT_NE(log.find("skip:noise_or_default"), std::string::npos) << log;
  EXPECT_NE(log.find("skip:same_topic"), std::string::npos) << log;
}

TEST_F(Wrappers, AntigravityAdapterHandsInstructionsOverOnce) {
  fs::path adapter = env.hooks() / "antigravity-notify.sh";
  auto vars = managed();
  vars["QUORVEX_ANTIGRAVITY_SESSION_INSTRUCTIONS"] = "first-turn context";
  auto first = env.run({adapter.string(), "PreInvocation"}, vars, R"({"conversationId":"ag-1"})");
  EXPECT_EQ(parse_json(first.out),
            (util::Json{{"injectSteps", util::Json::array({{{"ephemeralMessage", "first-turn context"}}})}}));
  auto second = env.run({adapter.string(), "PreInvocation"}, vars, R"({"conversationId":"ag-1"})");
  EXPECT_EQ(parse_json(second.out), (util::Json{{"injectSteps", util::Json::array()}}));
  EXPECT_EQ(parse_json(env.run({adapter.string(), "Stop"}, vars, "{}").out), (util::Json{{"decision", "allow"}}));
  EXPECT_EQ(env.run({adapter.string(), "PostToolUse"}, vars, "not json").out, "{}\n");
  auto requests = server.wait_for(4);
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(parse_json(requests[0].body)["eventType"], "Start");
  EXPECT_EQ(parse_json(requests[0].body)["sessionId"], "ag-1");

  auto nowhere = env.base_env();
  nowhere["QUORVEX_PORT"] = std::to_string(server.port());
  nowhere["QUORVEX_ANTIGRAVITY_SESSION_INSTRUCTIONS"] = "x";
  auto lone = env.run({adapter.string(), "PreInvocation"}, nowhere, "{}", "/");
  EXPECT_EQ(parse_json(lone.out), (util::Json{{"injectSteps", util::Json::array()}}));
  EXPECT_EQ(server.wait_for(5, std::chrono::milliseconds(300)).size(), 4u);
}

TEST_F(Wrappers, AntigravityWrapperAddsTheCustomizationFolder) {
  install_fake_agent(env, "agy");
  auto vars = managed();
  vars.erase("QUORVEX_TERMINAL_ID");
  wrapper("agy", {"run"}, vars);
  EXPECT_EQ(recorded_args(out()),
            (std::vector<std::string>{"--add-dir", (env.hooks() / "antigravity-customization").string(), "run"}));
  EXPECT_EQ(event_types(1), (std::vector<std::string>{"session_end"}));
}

}  // namespace
}  // namespace qz_settings::testing
