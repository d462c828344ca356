// Routing of hook requests: token, environment, names, demotions, event-id
// keys, duplicates and session binding.

#include "agent/hook_router.h"

#include "manager_fixture.h"

namespace qz_agent {
namespace {

using testing::ctx;
using testing::ManagerTest;

class AgentHookRouter : public ManagerTest {
 protected:
  HookRequest request(std::string event, std::optional<std::string> terminal = "t1") {
    HookRequest r;
    r.event_type = std::move(event);
    r.terminal_id = std::move(terminal);
    r.env = "release";
    r.version = "7";
    r.hook_token = "secret";
    return r;
  }
  void route(HookRequest r) { process_hook_request(std::move(r), manager()); }
};

TEST(AgentHookClassify, NamesTable) {
  struct Case {
    std::string_view name;
    bool background;
    std::optional<HookEvent> expected;
  };
  const Case cases[] = {
      {"  SessionStart  ", false, HookEvent::SessionIdentified},
      {"stop", false, HookEvent::Stop},
      {"stop", true, HookEvent::ToolActivity},
      {"turn-complete", false, HookEvent::ToolActivity},
      {"turn-complete", true, HookEvent::ToolActivity},
      {"SessionEnd", false, HookEvent::ProviderExited},
      {"AfterAgent", false, HookEvent::AfterAgent},
      {"agent-turn-complete", false, HookEvent::AfterAgent},
      {"TurnComplete", false, HookEvent::TurnComplete},
      {"api.turn.completed", false, HookEvent::ApiTurnCompleted},
      {"PreToolUse", false, HookEvent::PermissionRequest},
      {"user.input.requested", false, HookEvent::UserInputRequested},
      {"SubagentStart", false, HookEvent::SubagentStop},
      {"BeforeAgent", false, HookEvent::UserPromptSubmit},
      {"Sessionstart", false, std::nullopt},  // the local names are exact
      {"mystery", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_hook_event(c.name, c.background), c.expected) << c.name;
}

TEST_F(AgentHookRouter, TokenIsRequired) {
  reg("t1");
  for (std::optional<std::string> token : {std::optional<std::string>(), std::optional<std::string>("wrong"),
                                           std::optional<std::string>("secre")}) {
    HookRequest r = request("UserPromptSubmit");
    r.hook_token = token;
    route(r);
    EXPECT_EQ(manager().get_state("t1"), AgentState::Idle);
  }
  route(request("UserPromptSubmit"));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
}

TEST_F(AgentHookRouter, EnvironmentAndVersion) {
  reg("t1");
  HookRequest debug = request("UserPromptSubmit");
  debug.env = "debug";
  route(debug);
  EXPECT_EQ(manager().get_state("t1"), AgentState::Idle);
  HookRequest old = request("UserPromptSubmit");
  old.version = " 7";
  old.env.reset();
  route(old);  // warns, still processed
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
}

TEST_F(AgentHookRouter, MissingEventOrTargetIsDroppedSilently) {
  reg("t1");
  HookRequest none = request("Stop");
  none.event_type.reset();
  route(none);
  route(request("UserPromptSubmit", std::string("   ")));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Idle);
}

TEST_F(AgentHookRouter, ForeignSessionStopIsDemotedUnlessItEndsTheActiveTurn) {
  reg("t1");
  manager().set_session_id("t1", "A");
  HookRequest start = request("UserPromptSubmit");
  start.session_id = "A";
  start.turn_id = "u1";
  route(start);

  HookRequest same_turn = request("Stop");
  same_turn.session_id = "B";
  same_turn.turn_id = "u1";
  HookRequest other_turn = same_turn;
  other_turn.turn_id = "u2";
  HookRequest no_turn = same_turn;
  no_turn.turn_id.reset();

  route(other_turn);
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
  route(no_turn);
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
  route(same_turn);
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
}

TEST_F(AgentHookRouter, ApiChatCompletionsAreDemoted) {
  reg("chat", "/w/app", "main", TerminalSurface::ApiChat);
  manager().handle_hook_with_context("chat", HookEvent::UserPromptSubmit, ctx("s", "u"));
  route(request("TurnComplete", std::string("chat")));
  EXPECT_EQ(manager().get_state("chat"), AgentState::Working);
  route(request("SessionEnd", std::string("chat")));
  EXPECT_EQ(manager().get_state("chat"), AgentState::Working);
  route(request("PermissionRequest", std::string("chat")));
  EXPECT_EQ(manager().get_state("chat"), AgentState::Permission);
}

TEST_F(AgentHookRouter, EventIdKeysDeduplicatePerSession) {
  reg("t1");
  HookRequest first = request("PermissionRequest");
  first.session_id = "abc";
  first.event_id = " e1 ";
  route(first);
  manager().mark_viewed("t1");
  route(first);  // a repeated delivery: not handed on
  EXPECT_EQ(manager().lifecycle_for_terminal("t1").attention, std::nullopt);
  EXPECT_FALSE(manager().should_process_event_id(std::string("session:abc:permission_request:e1")));

  // Another session is another key (its event is demoted: the terminal is
  // bound to abc).
  HookRequest other_session = first;
  other_session.session_id = "xyz";
  route(other_session);
  EXPECT_FALSE(manager().should_process_event_id(std::string("session:xyz:subagent_stop:e1")));
  EXPECT_TRUE(manager().should_process_event_id(std::string("terminal:t1:permission_request:e1")));
}

TEST_F(AgentHookRouter, DemotedEventsUseTheirNewKeyName) {
  reg("t1");
  manager().set_session_id("t1", "A");
  HookRequest stop = request("Stop");
  stop.session_id = "B";
  stop.event_id = "e1";
  route(stop);
  EXPECT_FALSE(manager().should_process_event_id(std::string("session:B:subagent_stop:e1")));
}

TEST_F(AgentHookRouter, SessionBindingAndPaths) {
  lookup->parents["child"] = "root";
  lookup->files["root"] = "/codex/root.jsonl";
  reg("t1");
  HookRequest start = request("UserPromptSubmit");
  start.session_id = " child ";
  route(start);
  EXPECT_EQ(manager().exact_session_id("t1"), "child");
  EXPECT_EQ(manager().session_id("t1"), "root");
  EXPECT_EQ(manager().session_path("t1"), "/codex/root.jsonl");

  // A path the hook reports first is never replaced by the lookup; child
  // events bind only the exact session.
  reg("t2");
  HookRequest tool = request("ToolActivity", std::string("t2"));
  tool.session_id = "sub";
  tool.session_path = " /own/path ";
  route(tool);
  EXPECT_EQ(manager().exact_session_id("t2"), "sub");
  EXPECT_EQ(manager().session_id("t2"), std::nullopt);
  EXPECT_EQ(manager().session_path("t2"), "/own/path");
}

TEST_F(AgentHookRouter, BlankPiSessionHidesTheSessionId) {
  reg("t1");
  HookRequest r = request("UserPromptSubmit");
  r.pi_session_id = "  ";
  r.session_id = "s1";
  route(r);
  EXPECT_EQ(manager().exact_session_id("t1"), std::nullopt);
}

TEST_F(AgentHookRouter, UnknownEventStillRecordsThePath) {
  reg("t1");
  HookRequest r = request("Mystery");
  r.session_path = "/p";
  route(r);
  EXPECT_EQ(manager().session_path("t1"), "/p");
  EXPECT_EQ(manager().get_state("t1"), AgentState::Idle);
}

TEST_F(AgentHookRouter, WorktreeOnlyEventsAndPayloadContext) {
  reg("t1", "/w/app");
  clear_channels();
  HookRequest r = request("Stop", std::nullopt);
  r.worktree_path = "/w/app";
  r.session_id = "s9";
  r.source_payload = R"({"last_assistant_message":"All **green**"})";
  r.message_excerpt = "ignored";
  route(r);
  EXPECT_EQ(manager().session_id("t1"), "s9");  // the only terminal of the worktree
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
  auto got = intents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].body, "All green");
}

TEST_F(AgentHookRouter, StopEndToEndWithExcerpt) {
  reg("t1");
  route(request("UserPromptSubmit"));
  clear_channels();
  HookRequest stop = request("Stop");
  stop.message_excerpt = "Tests pass";
  route(stop);
  auto got = intents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, LifecycleSignalKind::Completed);
  EXPECT_EQ(got[0].body, "Tests pass");
}

}  // namespace
}  // namespace qz_agent
