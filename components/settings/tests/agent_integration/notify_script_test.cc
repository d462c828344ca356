// The installed hooks/notify.sh run for real against a recording hook server.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <regex>
#include <thread>

#include "hook_events/hook_event_aliases.h"
#include "support/hook_server.h"
#include "support/script_env.h"

namespace qz_settings::testing {
namespace {

class NotifyScript : public ::testing::Test {
 protected:
  void SetUp() override { env.install(); }

  RunResult notify(const std::map<std::string, std::string>& vars, const std::string& input,
                   std::vector<std::string> args = {}) {
    std::vector<std::string> argv{"bash", env.notify().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return env.run(argv, vars, input);
  }

  std::map<std::string, std::string> vars() { return env.managed_env(server.port()); }

  util::Json only_payload() {
    auto requests = server.wait_for(1, std::chrono::seconds(3));
    EXPECT_EQ(requests.size(), 1u);
    if (requests.empty()) return {};
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path(), "/hook");
    return parse_json(requests[0].body);
  }

  ScriptEnv env;
  HookServer server;
};

// Every alias of the application's table gets the same answer from the script.
TEST_F(NotifyScript, AliasesAgreeWithTheApplication) {
  struct Case {
    std::string alias;
    std::string expected;
  };
  std::vector<Case> cases;
  for (const hook_events::AliasList& list : hook_events::alias_lists()) {
    for (std::string_view alias : list.aliases) {
      std::string expected(hook_events::canonical_name(list.kind));
      // A direct Codex completion is told apart before it reaches the server.
      static const std::set<std::string_view> kDirect{"agent-turn-complete", "agent.turn.complete",
                                                      "agent_turn_complete", "agent-turn-completed",
                                                      "agent.turn.completed", "agent_turn_completed"};
      if (kDirect.contains(alias)) expected = "AfterAgent";
      cases.push_back({std::string(alias), expected});
    }
  }
  cases.push_back({"STOP", "Stop"});
  cases.push_back({"beforesubmitprompt", "Start"});
  ASSERT_EQ(cases.size(), 145u);

  std::vector<std::thread> workers;
  std::atomic<size_t> next{0};
  for (int w = 0; w < 6; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < cases.size(); i = next++) {
        auto vars = env.managed_env(server.port());
        vars["QUORVEX_TERMINAL_ID"] = "alias-" + std::to_string(i);
        util::Json input = {{"hook_event_name", cases[i].alias}};
        notify(vars, input.dump());
      }
    });
  }
  for (auto& w : workers) w.join();
  auto requests = server.wait_for(cases.size());
  ASSERT_EQ(requests.size(), cases.size());
  std::map<std::string, std::string> got;
  for (const auto& r : requests) {
    util::Json payload = parse_json(r.body);
    got[payload["terminalId"].get<std::string>()] = payload["eventType"].get<std::string>();
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got["alias-" + std::to_string(i)], cases[i].expected) << cases[i].alias;
  }
}

TEST_F(NotifyScript, PromptSubmitBecomesStartWithThePromptAsExcerpt) {
  auto vars = this->vars();
  vars["QUORVEX_HOOK_TOKEN"] = "tok-123";
  util::Json input = {{"hook_event_name", "UserPromptSubmit"},
                      {"session_id", "s-9"},
                      {"prompt", "fix the bug\nand \"quote\" it\t\x01 now"}};
  auto result = notify(vars, input.dump());
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "");
  auto requests = server.wait_for(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].any_header_contains("tok-123"));
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  util::Json payload = parse_json(requests[0].body);
  std::vector<std::string> keys;
  for (const auto& [k, v] : payload.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"hookToken", "terminalId", "worktreePath", "eventType", "sessionId",
                                            "eventId", "env", "version", "messageExcerpt"}));
  EXPECT_EQ(payload["hookToken"], "tok-123");
  EXPECT_EQ(payload["terminalId"], "term-1");
  EXPECT_EQ(payload["worktreePath"], fs::canonical(env.work()).string());
  EXPECT_EQ(payload["eventType"], "Start");
  EXPECT_EQ(payload["sessionId"], "s-9");
  EXPECT_EQ(payload["env"], "release");
  EXPECT_EQ(payload["version"], "7");
  EXPECT_EQ(payload["messageExcerpt"], "fix the bug and \"quote\" it\t\x01 now");
  EXPECT_TRUE(std::regex_match(payload["eventId"].get<std::string>(), std::regex("[0-9]+-[0-9]+-[0-9]+")))
      << payload["eventId"];
}

TEST_F(NotifyScript, CodexCompletions) {
  struct Case {
    std::string thread;
    bool background;
    std::string expected;
  };
  const Case cases[] = {{"child-thread", false, "SubagentStop"},
                        {"root-thread", false, "AfterAgent"},
                        {"root-thread", true, "ToolActivity"}};
  size_t sent = 0;
  for (const Case& c : cases) {
    auto vars = this->vars();
    vars["CODEX_THREAD_ID"] = "root-thread";
    util::Json input = {{"type", "agent-turn-complete"}, {"thread-id", c.thread}, {"turn-id", "t-1"}};
    if (c.background) input["background_tasks"] = util::Json::array({{{"task", {{"status", " In Progress "}}}}});
    // Codex hands its JSON over as the argument.
    notify(vars, "", {input.dump()});
    auto requests = server.wait_for(++sent);
    ASSERT_EQ(requests.size(), sent);
    util::Json payload = parse_json(requests.back().body);
    EXPECT_EQ(payload["eventType"], c.expected) << c.thread << c.background;
    EXPECT_EQ(payload["turnId"], "t-1");
    EXPECT_EQ(payload["eventId"], "t-1");
    EXPECT_EQ(payload["sessionId"], c.thread);
  }
}

TEST_F(NotifyScript, StopWithRunningBackgroundWorkSaysSo) {
  util::Json input = {{"hook_event_name", "stop"},
                      {"backgroundTasks", util::Json::array({{{"id", 1}, {"isRunning", "yes"}}})}};
  notify(vars(), input.dump());
  util::Json payload = only_payload();
  EXPECT_EQ(payload["eventType"], "Stop");
  EXPECT_EQ(payload["backgroundWork"], true);
}

TEST_F(NotifyScript, QuestionItemsAndUnknownEvents) {
  util::Json question = {{"type", "item.completed"}, {"item", {{"type", "function_call"}, {"name", "request_user_input"}}}};
  notify(vars(), question.dump());
  EXPECT_EQ(only_payload()["eventType"], "PermissionRequest");
  util::Json other_case = {{"type", "item.completed"}, {"item", {{"type", "function_call"}, {"name", "Request_User_Input"}}}};
  notify(vars(), other_case.dump());
  notify(vars(), R"({"hook_event_name":"NoSuchEvent"})");
  notify(vars(), "not json at all");
  // A bare event name carries no event type of its own; Grok names it in the environment.
  notify(vars(), "", {"Stop"});
  auto grok = vars();
  grok["GROK_HOOK_EVENT"] = "Stop";
  grok["GROK_SESSION_ID"] = "grok-session";
  notify(grok, "", {"Stop"});
  auto requests = server.wait_for(2, std::chrono::seconds(2));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(parse_json(requests[1].body)["eventType"], "Stop");
  EXPECT_EQ(parse_json(requests[1].body)["sessionId"], "grok-session");
}

TEST_F(NotifyScript, NoRoutingSendsNothing) {
  auto vars = env.base_env();
  vars["QUORVEX_PORT"] = std::to_string(server.port());
  auto result = env.run({"bash", env.notify().string()}, vars, R"({"hook_event_name":"Stop"})", "/");
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(server.wait_for(1, std::chrono::milliseconds(300)).empty());
}

TEST_F(NotifyScript, SourcePayloadIsKeptOnlyWhenSmall) {
  util::Json small = {{"hook_event_name", "PermissionRequest"}, {"tool_name", "Bash"}};
  notify(vars(), small.dump());
  util::Json payload = only_payload();
  EXPECT_EQ(payload["sourcePayload"], small.dump());

  util::Json big = {{"hook_event_name", "PermissionRequest"}, {"blob", std::string(40000, 'x')}};
  notify(vars(), big.dump());
  auto requests = server.wait_for(2);
  ASSERT_EQ(requests.size(), 2u);
  util::Json second = parse_json(requests[1].body);
  EXPECT_EQ(second["eventType"], "PermissionRequest");
  EXPECT_FALSE(second.contains("sourcePayload"));
}

TEST_F(NotifyScript, DeferredUserInputGate) {
  auto vars = this->vars();
  vars["QUORVEX_CLAUDE_DEFER_USER_INPUT"] = "1";
  util::Json hook = {{"hook_event_name", "PreToolUse"},
                     {"tool_name", "AskUserQuestion"},
                     {"tool_use_id", "req-7"},
                     {"tool_input", {{"questions", util::Json::array({{{"question", "Which?"}}})}}}};
  auto deferred = notify(vars, hook.dump());
  EXPECT_EQ(deferred.out,
            "{\"hookSpecificOutput\":{\"hookEventName\":\"PreToolUse\",\"permissionDecision\":\"defer\","
            "\"permissionDecisionReason\":\"Waiting for Quorvex user input.\"}}\n");

  vars["QUORVEX_CLAUDE_DEFERRED_USER_INPUT_ANSWER"] = R"({"answers":{"Which?":"That one"}})";
  vars["QUORVEX_CLAUDE_DEFERRED_USER_INPUT_REQUEST_ID"] = "req-7";
  auto allowed = notify(vars, hook.dump());
  util::Json decision = parse_json(allowed.out);
  EXPECT_EQ(decision["hookSpecificOutput"]["permissionDecision"], "allow");
  EXPECT_EQ(decision["hookSpecificOutput"]["updatedInput"]["answers"]["Which?"], "That one");
  auto claims = fs::directory_iterator(env.data() / "claude-deferred-user-input-consumed");
  EXPECT_EQ(std::distance(claims, fs::directory_iterator()), 1);

  // The answer is handed over once; a replay is deferred again.
  EXPECT_NE(notify(vars, hook.dump()).out.find("\"defer\""), std::string::npos);
  EXPECT_TRUE(server.wait_for(1, std::chrono::milliseconds(300)).empty());
}

TEST_F(NotifyScript, PendingRenameIsAnsweredToAntigravityOnce) {
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "git");
    auto vars = env.base_env();
    vars["GIT_CONFIG_NOSYSTEM"] = "1";
    return env.run(args, vars);
  };
  ASSERT_EQ(git({"init", "-q", "-b", "qz-temp"}).code, 0);
  std::string worktree = fs::canonical(env.work()).string();
  std::string encoded = worktree;
  encoded = std::regex_replace(encoded, std::regex("/"), "%2F");
  fs::path marker = env.data() / "pending-renames" / encoded;
  ASSERT_TRUE(util::fs::write_atomic(marker, "Rename the branch with qz worktree rename-branch."));
  ASSERT_TRUE(util::fs::write_atomic(fs::path(marker.string() + ".branch"), "qz-temp\n"));
  util::Json start = {{"hook_event_name", "PreInvocation"}, {"hook_source", "quorvex-antigravity"},
                      {"prompt", "hello"}};
  start["hook_event_name"] = "Start";
  auto first = notify(vars(), start.dump());
  EXPECT_EQ(first.out, "Rename the branch with qz worktree rename-branch.");
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(fs::exists(marker.string() + ".branch"));
  EXPECT_EQ(notify(vars(), start.dump()).out, "");
}

class NotifyDelivery : public NotifyScript {
 protected:
  void write_port(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(util::fs::create_dirs(path.parent_path()));
    ASSERT_TRUE(util::fs::write_atomic(path, text));
  }
};

TEST_F(NotifyDelivery, DeadInstanceFallsBackToTheSharedPort) {
  HookServer instance_server;
  // A process id that is not running.
  write_port(env.data() / "instances" / "999999" / "hook-port", std::to_string(instance_server.port()) + "\n");
  write_port(env.data() / "hook-port", std::to_string(server.port()) + "\n");
  write_port(env.data() / "hook-token", "shared-token\n");
  auto vars = env.managed_env(unused_port());
  vars["QUORVEX_INSTANCE_ID"] = "999999";
  vars["QUORVEX_HOOK_TOKEN"] = "stale-token";
  notify(vars, R"({"hook_event_name":"Stop"})");
  auto requests = server.wait_for(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(parse_json(requests[0].body)["hookToken"], "shared-token");
  EXPECT_TRUE(instance_server.requests().empty());
}

TEST_F(NotifyDelivery, LiveInstanceComesFirstWithItsOwnToken) {
  HookServer instance_server;
  std::string pid = std::to_string(::getpid());
  write_port(env.data() / "instances" / pid / "hook-port", std::to_string(instance_server.port()) + "\n");
  write_port(env.data() / "instances" / pid / "hook-token", "instance-token\n");
  write_port(env.data() / "hook-port", std::to_string(server.port()) + "\n");
  auto vars = env.managed_env(server.port());
  vars["QUORVEX_INSTANCE_ID"] = pid;
  notify(vars, R"({"hook_event_name":"Stop"})");
  auto requests = instance_server.wait_for(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(parse_json(requests[0].body)["hookToken"], "instance-token");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NotifyDelivery, BadPortFilesAreIgnored) {
  for (const char* bad : {"0", "70000", "31a16"}) {
    write_port(env.data() / "hook-port", std::string(bad) + "\n");
    notify(vars(), R"({"hook_event_name":"Stop"})");
  }
  EXPECT_EQ(server.wait_for(3).size(), 3u);
  EXPECT_TRUE(env.queued().empty());
}

TEST_F(NotifyDelivery, ARefusingPortIsTriedThreeTimesOnceEvenWhenNamedTwice) {
  server.set_status(500);
  write_port(env.data() / "hook-port", std::to_string(server.port()) + "\n");
  notify(vars(), R"({"hook_event_name":"Stop"})");
  EXPECT_EQ(server.requests().size(), 3u);
  ASSERT_EQ(env.queued().size(), 1u);
}

TEST_F(NotifyDelivery, WithoutServerExactlyOneEventIsQueuedPrivately) {
  auto vars = env.managed_env(unused_port());
  auto result = notify(vars, R"({"hook_event_name":"Stop","event_id":"../../evil id"})");
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "");
  auto queued = env.queued();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].parent_path(), env.data() / "hook-queue");
  EXPECT_TRUE(queued[0].filename().string().starts_with(".._.._evil_id-")) << queued[0];
  EXPECT_EQ(mode_of(queued[0]), 0600u);
  EXPECT_EQ(mode_of(env.data() / "hook-queue"), 0700u);
  util::Json payload = parse_json(read_file(queued[0]));
  EXPECT_EQ(payload["eventId"], "../../evil id");
  EXPECT_EQ(std::distance(fs::directory_iterator(env.data() / "hook-queue"), fs::directory_iterator()), 1);
}

TEST_F(NotifyDelivery, DrainSendsAtMostTenQueuedEventsBeforeItsOwn) {
  fs::create_directories(env.data() / "hook-queue");
  for (int i = 0; i < 12; ++i) {
    std::string name = fmt::format("e{:02}-1-1-1.event", i);
    ASSERT_TRUE(util::fs::write_atomic(env.data() / "hook-queue" / name,
                                       fmt::format(R"({{"terminalId":"queued-{:02}","eventType":"Stop"}})", i)));
  }
  // A malformed entry is dropped without being sent and counts toward the ten.
  ASSERT_TRUE(util::fs::write_atomic(env.data() / "hook-queue" / "a-malformed.event", "{}"));
  notify(vars(), R"({"hook_event_name":"Stop"})");
  auto requests = server.wait_for(10);
  ASSERT_EQ(requests.size(), 10u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(parse_json(requests[i].body)["terminalId"], fmt::format("queued-{:02}", i));
  EXPECT_EQ(parse_json(requests[9].body)["terminalId"], "term-1");
  EXPECT_EQ(env.queued().size(), 3u);
}

TEST_F(NotifyDelivery, StaleDrainLockIsRemovedAndTheQueueDrained) {
  fs::path queue = env.data() / "hook-queue";
  fs::create_directories(queue / ".drain-lock");
  ASSERT_TRUE(util::fs::write_atomic(queue / "old-1-1-1.event", R"({"terminalId":"old","eventType":"Stop"})"));
  struct utimbuf old_times {::time(nullptr) - 60, ::time(nullptr) - 60};
  ASSERT_EQ(::utime((queue / ".drain-lock").c_str(), &old_times), 0);
  notify(vars(), R"({"hook_event_name":"Stop"})");
  auto requests = server.wait_for(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(parse_json(requests[0].body)["terminalId"], "old");
  EXPECT_FALSE(fs::exists(queue / ".drain-lock"));

  // A fresh lock held by another run is respected.
  fs::create_directories(queue / ".drain-lock");
  ASSERT_TRUE(util::fs::write_atomic(queue / "held-1-1-1.event", R"({"terminalId":"held","eventType":"Stop"})"));
  notify(vars(), R"({"hook_event_name":"Stop"})");
  EXPECT_EQ(server.wait_for(3).size(), 3u);
  EXPECT_TRUE(fs::exists(queue / "held-1-1-1.event"));
}

}  // namespace
}  // namespace qz_settings::testing
